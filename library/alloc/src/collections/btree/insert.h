// The ordered map's insertion: storing an entry at a leaf edge, and the
// split of a full node, which may climb to the root.
//
// A full node splits by the insertion edge so that both halves end with 5
// or 6 entries (`splitpoint`); the middle entry and the new right node go
// into the parent at the left node's edge, and a split root grows a new
// root above it. The functions here keep the tree's shape and back-links;
// the map counts its entries itself.
#pragma once

#include "alloc/src/collections/btree/carry.h"
#include "alloc/src/collections/btree/node.h"

#include <new>
#include <utility>

namespace vesk::alloc::collections::btree::detail {

// Stores an entry at `index` of a node with `len` < CAPACITY entries.
template <class K, class V> void put(NodeHeader* node, usize index, usize len, K& key, V& value) {
  K* stored_keys = keys<K, V>(node);
  V* stored_values = values<K, V>(node);
  slots::shift_right(stored_keys, index, len);
  ::new (static_cast<void*>(stored_keys + index)) K(::std::move(key));
  slots::shift_right(stored_values, index, len);
  ::new (static_cast<void*>(stored_values + index)) V(::std::move(value));
  node->len = static_cast<u16>(len + 1);
}
template <class K, class V> void put(NodeHeader* node, usize index, usize len, Carry<K, V>& entry) {
  K* stored_keys = keys<K, V>(node);
  V* stored_values = values<K, V>(node);
  slots::shift_right(stored_keys, index, len);
  slots::relocate(stored_keys + index, entry.key(), 1);
  slots::shift_right(stored_values, index, len);
  slots::relocate(stored_values + index, entry.value(), 1);
  node->len = static_cast<u16>(len + 1);
}

// A new leaf root holding one entry; returns its value.
template <class K, class V> V* insert_into_new_root(Root& root, K&& key, V&& value) {
  NodeHeader* leaf = new_leaf(node_layout_of<K, V>);
  root = Root{leaf, 0};
  put<K, V>(leaf, 0, 0, key, value);
  return values<K, V>(leaf);
}

// Where a full node splits for an insertion at `edge`: both halves end
// with 5 or 6 entries.
struct SplitPoint {
  usize middle;
  bool into_left;
  usize index; // in the chosen half
};
inline SplitPoint splitpoint(usize edge) {
  if (edge < B - 1) return {B - 2, true, edge};
  if (edge == B - 1) return {B - 1, true, edge};
  if (edge == B) return {B - 1, false, 0};
  return {B, false, edge - (B + 1)};
}

// The entries after `middle` of the full node `left` move to the empty
// `right`; the middle entry goes into `up`.
template <class K, class V> void split_entries(NodeHeader* left, NodeHeader* right, usize middle, Carry<K, V>& up) {
  const usize right_len = CAPACITY - middle - 1;
  K* left_keys = keys<K, V>(left);
  V* left_values = values<K, V>(left);
  slots::relocate(up.key(), left_keys + middle, 1);
  slots::relocate(up.value(), left_values + middle, 1);
  slots::relocate(keys<K, V>(right), left_keys + middle + 1, right_len);
  slots::relocate(values<K, V>(right), left_values + middle + 1, right_len);
  left->len = static_cast<u16>(middle);
  right->len = static_cast<u16>(right_len);
}

// `left` split into itself, `up` and `right`: the separator goes to the
// parent's entry at left's index_in_parent, `right` to the edge after it;
// a full parent splits in turn, and a split root grows a new root.
template <class K, class V>
void insert_upwards(Root& root, NodeHeader* left, Carry<K, V>& first_up, NodeHeader* right) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  Carry<K, V> second_up;
  Carry<K, V>* up = &first_up;
  Carry<K, V>* next_up = &second_up;
  for (usize height = 0;; ++height) {
    NodeHeader* parent = left->parent;
    if (parent == nullptr) {
      push_internal_level(root, LAYOUT);
      put<K, V>(root.node, 0, 0, *up);
      insert_edge(root.node, root.height, 0, 0, right, height, LAYOUT);
      return;
    }
    const usize index = left->index_in_parent;
    const usize parent_len = parent->len;
    if (parent_len < CAPACITY) {
      put<K, V>(parent, index, parent_len, *up);
      insert_edge(parent, height + 1, index, parent_len, right, height, LAYOUT);
      return;
    }
    const SplitPoint split = splitpoint(index);
    NodeHeader* parent_right = new_internal(LAYOUT);
    split_entries<K, V>(parent, parent_right, split.middle, *next_up);
    split_edges(parent, parent_right, split.middle, CAPACITY, LAYOUT);
    NodeHeader* target = split.into_left ? parent : parent_right;
    const usize target_len = target->len;
    put<K, V>(target, split.index, target_len, *up);
    insert_edge(target, height + 1, split.index, target_len, right, height, LAYOUT);
    left = parent;
    right = parent_right;
    Carry<K, V>* spent = up;
    up = next_up;
    next_up = spent;
  }
}

// Stores the entry at edge `index` of `leaf`, splitting full nodes on the
// way up; returns where the entry now is (always in a leaf).
template <class K, class V> EdgePosition insert_at_leaf(Root& root, NodeHeader* leaf, usize index, K& key, V& value) {
  const usize len = leaf->len;
  if (len < CAPACITY) [[likely]] {
    put<K, V>(leaf, index, len, key, value);
    return EdgePosition{leaf, 0, index};
  }
  const SplitPoint split = splitpoint(index);
  NodeHeader* right = new_leaf(node_layout_of<K, V>);
  Carry<K, V> up;
  split_entries<K, V>(leaf, right, split.middle, up);
  NodeHeader* target = split.into_left ? leaf : right;
  put<K, V>(target, split.index, target->len, key, value);
  insert_upwards<K, V>(root, leaf, up, right);
  return EdgePosition{target, 0, split.index};
}

} // namespace vesk::alloc::collections::btree::detail

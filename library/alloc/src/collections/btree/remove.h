// The ordered map's removal: taking an entry out, and the repair of a node
// that falls below the least fill.
//
// An entry of an internal node is replaced by its predecessor. A node left
// with fewer than MIN_LEN entries merges with a sibling when the two fit in
// one node, which may leave the parent short in turn, or else steals as
// many entries as it lacks from the sibling through the parent; the left
// sibling is preferred. An internal root left without entries is removed.
// The functions here keep the tree's shape and back-links; the map counts
// its entries itself.
#pragma once

#include "alloc/src/collections/btree/carry.h"
#include "alloc/src/collections/btree/node.h"

namespace vesk::alloc::collections::btree::detail {

// `left` takes the parent's entry `separator` and all of `right`, which
// is freed; the parent loses that entry and the edge after it.
template <class K, class V>
void merge(NodeHeader* parent, usize separator, NodeHeader* left, NodeHeader* right, usize height) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  const usize left_len = left->len;
  const usize right_len = right->len;
  const usize parent_len = parent->len;
  const usize new_left_len = left_len + 1 + right_len;
  if (new_left_len > CAPACITY) [[unlikely]]
    check_failed(Check::MergedLength);
  K* parent_keys = keys<K, V>(parent);
  V* parent_values = values<K, V>(parent);
  K* left_keys = keys<K, V>(left);
  V* left_values = values<K, V>(left);
  slots::relocate(left_keys + left_len, parent_keys + separator, 1);
  slots::shift_left(parent_keys, separator, parent_len);
  slots::relocate(left_values + left_len, parent_values + separator, 1);
  slots::shift_left(parent_values, separator, parent_len);
  slots::relocate(left_keys + left_len + 1, keys<K, V>(right), right_len);
  slots::relocate(left_values + left_len + 1, values<K, V>(right), right_len);
  remove_parent_edge(parent, separator + 1, parent_len, LAYOUT);
  parent->len = static_cast<u16>(parent_len - 1);
  if (height > 0) merge_edges(left, left_len, right, right_len, LAYOUT);
  left->len = static_cast<u16>(new_left_len);
  free_node(right, height, LAYOUT);
}

template <class T>
void steal_left_run(T* separator, T* left, T* right, usize new_left_len, usize old_right_len, usize count) {
  slots::shift_right(right, 0, old_right_len, count);
  slots::relocate(right, left + new_left_len + 1, count - 1);
  slots::relocate(right + count - 1, separator, 1);
  slots::relocate(separator, left + new_left_len, 1);
}

// `right` takes `count` entries from the end of `left` through the
// parent's entry `separator`.
template <class K, class V>
void bulk_steal_left(NodeHeader* parent, usize separator, NodeHeader* left, NodeHeader* right, usize count,
                     usize height) {
  const usize old_left_len = left->len;
  const usize old_right_len = right->len;
  if (old_right_len + count > CAPACITY) [[unlikely]]
    check_failed(Check::RightRoomForSteal);
  if (old_left_len < count) [[unlikely]]
    check_failed(Check::LeftHasEnough);
  const usize new_left_len = old_left_len - count;
  steal_left_run(keys<K, V>(parent) + separator, keys<K, V>(left), keys<K, V>(right), new_left_len, old_right_len,
                 count);
  steal_left_run(values<K, V>(parent) + separator, values<K, V>(left), values<K, V>(right), new_left_len, old_right_len,
                 count);
  if (height > 0) steal_left_edges(left, old_left_len, right, old_right_len, count, node_layout_of<K, V>);
  left->len = static_cast<u16>(new_left_len);
  right->len = static_cast<u16>(old_right_len + count);
}

template <class T>
void steal_right_run(T* separator, T* left, T* right, usize old_left_len, usize old_right_len, usize count) {
  slots::relocate(left + old_left_len, separator, 1);
  slots::relocate(left + old_left_len + 1, right, count - 1);
  slots::relocate(separator, right + count - 1, 1);
  slots::shift_left(right, 0, old_right_len, count);
}

// `left` takes `count` entries from the front of `right` through the
// parent's entry `separator`.
template <class K, class V>
void bulk_steal_right(NodeHeader* parent, usize separator, NodeHeader* left, NodeHeader* right, usize count,
                      usize height) {
  const usize old_left_len = left->len;
  const usize old_right_len = right->len;
  if (old_left_len + count > CAPACITY) [[unlikely]]
    check_failed(Check::LeftRoomForSteal);
  if (old_right_len < count) [[unlikely]]
    check_failed(Check::RightHasEnough);
  steal_right_run(keys<K, V>(parent) + separator, keys<K, V>(left), keys<K, V>(right), old_left_len, old_right_len,
                  count);
  steal_right_run(values<K, V>(parent) + separator, values<K, V>(left), values<K, V>(right), old_left_len,
                  old_right_len, count);
  if (height > 0) steal_right_edges(left, old_left_len, right, old_right_len, count, node_layout_of<K, V>);
  left->len = static_cast<u16>(old_left_len + count);
  right->len = static_cast<u16>(old_right_len - count);
}

// Repairs `node` (at `height`) when it has fallen below MIN_LEN entries:
// a merge with a sibling when the two fit in one node (and then the
// parent, which lost an entry, is looked at), else a steal from the
// sibling of as many entries as the node lacks. The left sibling is
// preferred. An internal root left without entries is removed.
template <class K, class V> void fix(Root& root, NodeHeader* node, usize height) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  for (;;) {
    const usize len = node->len;
    NodeHeader* parent = node->parent;
    if (parent == nullptr) {
      if (len == 0 && height > 0) pop_internal_level(root, LAYOUT);
      return;
    }
    if (len >= MIN_LEN) return;
    if (parent->len == 0) [[unlikely]]
      check_failed(Check::EmptyInternalNode);
    const usize index = node->index_in_parent;
    const bool has_left = index > 0;
    const usize separator = has_left ? index - 1 : 0;
    NodeHeader** siblings = edges(parent, LAYOUT);
    NodeHeader* left = siblings[separator];
    NodeHeader* right = siblings[separator + 1];
    if (static_cast<usize>(left->len) + right->len < CAPACITY) {
      merge<K, V>(parent, separator, left, right, height);
      node = parent;
      ++height;
      continue;
    }
    if (has_left) {
      bulk_steal_left<K, V>(parent, separator, left, right, MIN_LEN - len, height);
    } else {
      bulk_steal_right<K, V>(parent, separator, left, right, MIN_LEN - len, height);
    }
    return;
  }
}

// Takes the entry at (node, height, index) into `out` and repairs the
// tree. An entry of an internal node is replaced by its predecessor, the
// last entry of the rightmost leaf of its left subtree; the predecessor is
// written into the internal slot before that leaf is repaired, since the
// repair may move entries through the internal node.
template <class K, class V> void remove_kv(Root& root, NodeHeader* node, usize height, usize index, Carry<K, V>& out) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  if (height == 0) {
    const usize len = node->len;
    slots::relocate(out.key(), keys<K, V>(node) + index, 1);
    slots::relocate(out.value(), values<K, V>(node) + index, 1);
    slots::shift_left(keys<K, V>(node), index, len);
    slots::shift_left(values<K, V>(node), index, len);
    node->len = static_cast<u16>(len - 1);
    fix<K, V>(root, node, 0);
    return;
  }
  NodeHeader* leaf = edges(node, LAYOUT)[index];
  for (usize level = height - 1; level > 0; --level) leaf = edges(leaf, LAYOUT)[leaf->len];
  const usize last = leaf->len - 1u;
  slots::relocate(out.key(), keys<K, V>(node) + index, 1);
  slots::relocate(out.value(), values<K, V>(node) + index, 1);
  slots::relocate(keys<K, V>(node) + index, keys<K, V>(leaf) + last, 1);
  slots::relocate(values<K, V>(node) + index, values<K, V>(leaf) + last, 1);
  leaf->len = static_cast<u16>(last);
  fix<K, V>(root, leaf, 0);
}

} // namespace vesk::alloc::collections::btree::detail

// Cutting the ordered map's tree in two at a key: every entry from the key
// on moves to a new tree of its own.
//
// One descent from the root cuts each node it passes at the key's edge:
// the node keeps the entries and edges before the cut, and a node of the
// new tree at the same level takes the rest, its first edge leading to the
// node cut at the next level down. Both trees are then repaired along the
// cut (bulk.h). The entries stay where they are in memory only as far as
// the repair leaves them.
#pragma once

#include "alloc/src/collections/btree/bulk.h"
#include "alloc/src/collections/btree/node.h"
#include "alloc/src/collections/btree/range_search.h"

namespace vesk::alloc::collections::btree::detail {

// `left` keeps the entries below `key`; the returned tree holds the others.
template <class K, class V, class Ordering, class Q> Root split_tree(Root& left, const Ordering& order, const Q& key) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  Root right{new_leaf(LAYOUT), 0};
  while (right.height < left.height) push_internal_level(right, LAYOUT);
  NodeHeader* left_node = left.node;
  NodeHeader* right_node = right.node;
  const auto bound = Bound<const Q&>::included(key);
  for (usize height = left.height;; --height) {
    const usize len = left_node->len;
    const usize cut = lower_index<K, V>(order, left_node, bound);
    const usize moved = len - cut;
    slots::relocate(keys<K, V>(right_node), keys<K, V>(left_node) + cut, moved);
    slots::relocate(values<K, V>(right_node), values<K, V>(left_node) + cut, moved);
    if (height > 0) move_edge_suffix(left_node, cut, len, right_node, LAYOUT);
    left_node->len = static_cast<u16>(cut);
    right_node->len = static_cast<u16>(moved);
    if (height == 0) break;
    left_node = edges(left_node, LAYOUT)[cut];
    right_node = edges(right_node, LAYOUT)[0];
  }
  fix_right_border<K, V>(left);
  fix_left_border<K, V>(right);
  return right;
}

} // namespace vesk::alloc::collections::btree::detail

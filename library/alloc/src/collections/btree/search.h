// The ordered map's search: from the root down, a linear scan of each
// node's keys from the first upwards.
//
// `search_tree` asks the order `order(key, stored)` for each stored key of
// a node until the answer is not "greater": "equal" is the entry, "less" is
// the edge to descend (or, in a leaf, the place where the key belongs).
// A key order that is not a total order only makes entries unfindable.
#pragma once

#include "alloc/src/collections/btree/node.h"

#include <cstddef>

namespace vesk::alloc::collections::btree::detail {

// A KV when `found`, else the leaf edge where the key belongs (node null
// when there is no root).
struct Found {
  NodeHeader* node;
  usize height;
  usize index;
  bool found;
};

// The scan of a node reads its header and keys, and a hit in a leaf its
// value: ask for all of those cache lines at once rather than one miss
// after another. Always inlined, since a call to a function that only
// prefetches counts as free of effects and may be dropped.
template <class K, class V> [[gnu::always_inline]] inline void prefetch_node(const NodeHeader* node, usize height) {
  using Leaf = LeafNode<K, V>;
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  constexpr usize KEYS_END = offsetof(Leaf, value_bytes);
  constexpr usize LEAF_END = LAYOUT.leaf_size < 256 ? LAYOUT.leaf_size : 256;
  const auto* bytes = reinterpret_cast<const unsigned char*>(node);
  const usize end = height == 0 ? LEAF_END : (KEYS_END < 256 ? KEYS_END : 256);
  for (usize offset = 64; offset < end; offset += 64) __builtin_prefetch(bytes + offset);
}

template <class K, class V, class Ordering, class Q> Found search_tree(Root root, const Ordering& order, const Q& key) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  NodeHeader* node = root.node;
  if (node == nullptr) return Found{nullptr, 0, 0, false};
  usize height = root.height;
  for (;;) {
    const K* stored = keys<K, V>(node);
    const usize len = node->len;
    usize index = 0;
    for (; index < len; ++index) {
      const auto answer = order(key, stored[index]);
      if (answer > 0) continue;
      if (answer == 0) return Found{node, height, index, true};
      break;
    }
    if (height == 0) return Found{node, 0, index, false};
    node = edges(node, LAYOUT)[index];
    --height;
    prefetch_node<K, V>(node, height);
  }
}

} // namespace vesk::alloc::collections::btree::detail

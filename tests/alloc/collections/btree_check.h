// Structural checks of a BTreeMap's tree, for the tests: every leaf at the
// map's height, back-links from every child, entry counts within bounds,
// keys in strictly increasing order (unless the order is known to be
// inconsistent) and a total that matches the map's length.
#pragma once

#include "alloc/src/collections/btree/map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::testing {

using alloc::collections::btree::CAPACITY;
using alloc::collections::btree::MIN_LEN;
using alloc::collections::btree::NodeHeader;

template <class K, class V> K* node_keys(NodeHeader* node) { return alloc::collections::btree::keys<K, V>(node); }
template <class K, class V> NodeHeader* node_edge(NodeHeader* node, usize index) {
  return alloc::collections::btree::edges(node, alloc::collections::btree::node_layout_of<K, V>)[index];
}

// The tree as text: a leaf as "[k k k]", an internal node as its children
// and keys in turn, "([1 2] 3 [4 5])". Keys must print with to_string.
// Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict) inside its own
// string concatenation otherwise.
template <class K, class V>::std::string shape_of(NodeHeader* node, usize height) {
  ::std::string out;
  if (height == 0) {
    out += "[";
    for (usize i = 0; i < node->len; ++i) out.append(i ? " " : "").append(::std::to_string(node_keys<K, V>(node)[i]));
    return out + "]";
  }
  out += "(";
  for (usize i = 0; i <= node->len; ++i) {
    out += shape_of<K, V>(node_edge<K, V>(node, i), height - 1);
    if (i < node->len) out.append(" ").append(::std::to_string(node_keys<K, V>(node)[i])).append(" ");
  }
  return out + ")";
}
template <class K, class V, class O>::std::string shape(const BTreeMap<K, V, O>& map) {
  if (map.root().node == nullptr) return "none";
  return shape_of<K, V>(map.root().node, map.root().height);
}

// Adds a failure for every broken invariant; returns the number of entries.
template <class K, class V, class O>
usize check_node(const BTreeMap<K, V, O>& map, NodeHeader* node, usize height, NodeHeader* parent, usize index,
                 bool check_order, const K** previous) {
  const usize len = node->len;
  EXPECT_LE(len, CAPACITY);
  if (parent != nullptr) {
    EXPECT_GE(len, MIN_LEN) << "underfull node at height " << height;
    EXPECT_EQ(node->parent, parent) << "wrong parent link";
    EXPECT_EQ(node->index_in_parent, index) << "wrong index_in_parent";
  } else if (height > 0) {
    EXPECT_GE(len, 1u) << "empty internal root";
  }
  usize count = len;
  for (usize i = 0; i <= len; ++i) {
    if (height > 0) count += check_node(map, node_edge<K, V>(node, i), height - 1, node, i, check_order, previous);
    if (i == len) break;
    const K& key = node_keys<K, V>(node)[i];
    if (check_order && *previous != nullptr) {
      EXPECT_TRUE(map.ordering()(**previous, key) < 0) << "keys out of order";
    }
    *previous = &key;
  }
  return count;
}

template <class K, class V, class O> void check_tree(const BTreeMap<K, V, O>& map, bool check_order = true) {
  const auto root = map.root();
  if (root.node == nullptr) {
    EXPECT_EQ(map.len(), 0u);
    return;
  }
  EXPECT_EQ(root.node->parent, nullptr);
  const K* previous = nullptr;
  EXPECT_EQ(check_node(map, root.node, root.height, nullptr, 0, check_order, &previous), map.len());
}

} // namespace vesk::testing

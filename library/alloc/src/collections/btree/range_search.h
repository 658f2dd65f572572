// The ordered map's searches for the ends of a range: the leaf edges
// where a lower and an upper bound fall.
//
// A lower bound's edge has every entry below the bound before it and every
// other entry after it; an upper bound's edge has every entry within the
// bound before it. `span` finds both in one descent from the root: while
// the two fall on the same edge of a node they descend together, and once
// they part each descends alone, the lower one always to an edge left of
// the upper one's. So the front of a range is never after its back, even
// when the key order is not a total order (a range that such an order
// makes look inverted is empty).
#pragma once

#include "alloc/src/collections/bound.h"
#include "alloc/src/collections/btree/node.h"

#include <type_traits>

namespace vesk::alloc::collections::btree::detail {

// The number of keys of `node` that come before the bound, scanning from
// the first key: for a lower bound, the keys below it; for an upper bound,
// the keys within it.
template <class K, class V, bool Upper, class Ordering, class Q>
usize scan_index(const Ordering& order, NodeHeader* node, const Bound<Q>& bound) {
  const K* stored = keys<K, V>(node);
  const usize len = node->len;
  usize index = 0;
  if (bound.is_unbounded()) return Upper ? len : 0;
  // An included upper bound scans like an excluded lower one, and the
  // other way round.
  const bool past_equal = bound.is_excluded() != Upper;
  if (past_equal) {
    while (index < len && order(bound.value(), stored[index]) >= 0) ++index;
  } else {
    while (index < len && order(bound.value(), stored[index]) > 0) ++index;
  }
  return index;
}

template <class K, class V, class Ordering, class B>
usize lower_index(const Ordering& order, NodeHeader* node, const B& bound) {
  if constexpr (::std::is_same_v<B, UnboundedBound>) {
    return 0;
  } else {
    return scan_index<K, V, false>(order, node, bound);
  }
}
template <class K, class V, class Ordering, class B>
usize upper_index(const Ordering& order, NodeHeader* node, const B& bound) {
  if constexpr (::std::is_same_v<B, UnboundedBound>) {
    return node->len;
  } else {
    return scan_index<K, V, true>(order, node, bound);
  }
}

// The leaf edge of one bound, from (node, height) down. `Upper` picks the
// upper bound's rule.
template <class K, class V, bool Upper, class Ordering, class B>
EdgePosition bound_edge(const Ordering& order, NodeHeader* node, usize height, const B& bound) {
  for (;;) {
    const usize index = Upper ? upper_index<K, V>(order, node, bound) : lower_index<K, V>(order, node, bound);
    if (height == 0) return EdgePosition{node, 0, index};
    node = edges(node, node_layout_of<K, V>)[index];
    --height;
  }
}

// Both ends of a range; a null front when the range holds nothing.
struct Span {
  EdgePosition front;
  EdgePosition back;
};
template <class K, class V, class Ordering, class L, class U>
Span span(Root root, const Ordering& order, const L& lower, const U& upper) {
  const EdgePosition none{nullptr, 0, 0};
  NodeHeader* node = root.node;
  if (node == nullptr) return Span{none, none};
  usize height = root.height;
  for (;;) {
    const usize low = lower_index<K, V>(order, node, lower);
    const usize high = upper_index<K, V>(order, node, upper);
    if (low > high) return Span{none, none};
    if (height == 0) return Span{EdgePosition{node, 0, low}, EdgePosition{node, 0, high}};
    NodeHeader** children = edges(node, node_layout_of<K, V>);
    if (low < high) {
      return Span{bound_edge<K, V, false>(order, children[low], height - 1, lower),
                  bound_edge<K, V, true>(order, children[high], height - 1, upper)};
    }
    node = children[low];
    --height;
  }
}

} // namespace vesk::alloc::collections::btree::detail

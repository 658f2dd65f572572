// Cursors of the ordered map: a position at a gap between two entries (or
// before the first, or after the last), which moves both ways.
//
// `next()` returns the entry after the gap and moves past it, `prev()` the
// entry before it; `peek_next()`/`peek_prev()` look without moving. A map
// gives cursors through `lower_bound(bound)` (the gap before the first
// entry above the bound) and `upper_bound(bound)` (the gap after the last
// entry within it), and mutable ones through their `_mut` forms.
//
// The mutable cursor also inserts into its gap: `insert_after` puts the new
// entry after the cursor (which stays before it), `insert_before` before
// it (the cursor then follows it). Each returns UnorderedKeyError, and
// leaves the map as it was, when the key does not sort strictly between the
// entries around the gap; the `_unchecked` forms skip that check, and a key
// out of order then only makes entries unfindable. A cursor borrows the
// map: it must not outlive it, nor a change made other than through it.
#pragma once

#include "alloc/src/collections/btree/map.h"
#include "alloc/src/collections/btree/unordered_key_error.h"
#include "core/src/result/result.h"

#include <type_traits>
#include <utility>

namespace vesk::alloc::collections::btree {

template <class K, class V, class Ordering, bool Mutable> class RawCursor {
  using Map = ::std::conditional_t<Mutable, BTreeMap<K, V, Ordering>, const BTreeMap<K, V, Ordering>>;
  using ValueRef = ::std::conditional_t<Mutable, V&, const V&>;
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;

public:
  using Item = KeyValue<const K&, ValueRef>;

  Option<Item> next() {
    if (edge_.node == nullptr) return None;
    const EdgePosition kv = detail::kv_after_leaf_edge(edge_, LAYOUT);
    if (kv.node == nullptr) return None;
    edge_ = detail::leaf_edge_after_kv(kv, LAYOUT);
    return item(kv);
  }
  Option<Item> prev() {
    if (edge_.node == nullptr) return None;
    const EdgePosition kv = detail::kv_before_leaf_edge(edge_, LAYOUT);
    if (kv.node == nullptr) return None;
    edge_ = detail::leaf_edge_before_kv(kv, LAYOUT);
    return item(kv);
  }
  Option<Item> peek_next() const {
    if (edge_.node == nullptr) return None;
    const EdgePosition kv = detail::kv_after_leaf_edge(edge_, LAYOUT);
    if (kv.node == nullptr) return None;
    return item(kv);
  }
  Option<Item> peek_prev() const {
    if (edge_.node == nullptr) return None;
    const EdgePosition kv = detail::kv_before_leaf_edge(edge_, LAYOUT);
    if (kv.node == nullptr) return None;
    return item(kv);
  }

  // Inserts without checking the order of `key` against its neighbours.
  void insert_after_unchecked(K key, V value) requires Mutable {
    const EdgePosition at = insert_here(key, value);
    edge_ = EdgePosition{at.node, 0, at.index};
  }
  void insert_before_unchecked(K key, V value) requires Mutable {
    const EdgePosition at = insert_here(key, value);
    edge_ = EdgePosition{at.node, 0, at.index + 1};
  }
  [[nodiscard]] core::result::Result<void, UnorderedKeyError> insert_after(K key, V value) requires Mutable {
    if (!fits(key)) return core::result::Err(UnorderedKeyError{});
    insert_after_unchecked(::std::move(key), ::std::move(value));
    return core::result::Ok();
  }
  [[nodiscard]] core::result::Result<void, UnorderedKeyError> insert_before(K key, V value) requires Mutable {
    if (!fits(key)) return core::result::Err(UnorderedKeyError{});
    insert_before_unchecked(::std::move(key), ::std::move(value));
    return core::result::Ok();
  }

private:
  friend class BTreeMap<K, V, Ordering>;
  RawCursor(Map* map, EdgePosition edge) : map_(map), edge_(edge) {}

  static Item item(EdgePosition kv) { return Item{keys<K, V>(kv.node)[kv.index], values<K, V>(kv.node)[kv.index]}; }

  // Whether `key` sorts strictly between the entries around the gap.
  bool fits(const K& key) const {
    if (auto before = peek_prev(); before.is_some() && !(map_->order_(key, before->key) > 0)) return false;
    if (auto after = peek_next(); after.is_some() && !(map_->order_(key, after->key) < 0)) return false;
    return true;
  }

  // The new entry's place, always in a leaf.
  EdgePosition insert_here(K& key, V& value) {
    if (map_->root_.node == nullptr) {
      map_->insert_into_new_root(::std::move(key), ::std::move(value));
      return EdgePosition{map_->root_.node, 0, 0};
    }
    return map_->insert_at_leaf(edge_.node, edge_.index, key, value);
  }

  Map* map_;
  EdgePosition edge_; // a leaf edge; null while the map has no root
};

template <class K, class V, class Ordering = DefaultOrdering<K>> using Cursor = RawCursor<K, V, Ordering, false>;
template <class K, class V, class Ordering = DefaultOrdering<K>> using CursorMut = RawCursor<K, V, Ordering, true>;

template <class K, class V, class Ordering>
template <class B>
RawCursor<K, V, Ordering, false> BTreeMap<K, V, Ordering>::lower_bound(const B& bound) const {
  if (root_.node == nullptr) return RawCursor<K, V, Ordering, false>(this, EdgePosition{nullptr, 0, 0});
  return RawCursor<K, V, Ordering, false>(this,
                                          detail::bound_edge<K, V, false>(order_, root_.node, root_.height, bound));
}
template <class K, class V, class Ordering>
template <class B>
RawCursor<K, V, Ordering, false> BTreeMap<K, V, Ordering>::upper_bound(const B& bound) const {
  if (root_.node == nullptr) return RawCursor<K, V, Ordering, false>(this, EdgePosition{nullptr, 0, 0});
  return RawCursor<K, V, Ordering, false>(this,
                                          detail::bound_edge<K, V, true>(order_, root_.node, root_.height, bound));
}
template <class K, class V, class Ordering>
template <class B>
RawCursor<K, V, Ordering, true> BTreeMap<K, V, Ordering>::lower_bound_mut(const B& bound) {
  if (root_.node == nullptr) return RawCursor<K, V, Ordering, true>(this, EdgePosition{nullptr, 0, 0});
  return RawCursor<K, V, Ordering, true>(this,
                                         detail::bound_edge<K, V, false>(order_, root_.node, root_.height, bound));
}
template <class K, class V, class Ordering>
template <class B>
RawCursor<K, V, Ordering, true> BTreeMap<K, V, Ordering>::upper_bound_mut(const B& bound) {
  if (root_.node == nullptr) return RawCursor<K, V, Ordering, true>(this, EdgePosition{nullptr, 0, 0});
  return RawCursor<K, V, Ordering, true>(this, detail::bound_edge<K, V, true>(order_, root_.node, root_.height, bound));
}

} // namespace vesk::alloc::collections::btree

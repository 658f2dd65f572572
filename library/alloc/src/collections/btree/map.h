// BTreeMap<K, V, Ordering>: an ordered map from keys to values.
//
// The entries are kept sorted by key (the Ordering, ordering.h; by default
// the key's own order, byte-wise for text and platform strings) in a B-tree
// whose nodes hold up to 11 entries each (node.h). A lookup scans the keys
// of one node per level, from the first upwards. An empty map that has
// never held an entry owns no memory; every other map owns its nodes, which
// are freed, with every key and value dropped, when it is destroyed.
//
// - `insert` keeps the stored key when the key is present and returns the
//   old value; the new key is dropped. `remove` returns the value; the key
//   is dropped. `pop_first`/`pop_last` take out the smallest or greatest
//   entry.
// - `entry` finds the place of a key once: an occupied entry reads,
//   replaces or removes the value, a vacant one inserts it. Given a
//   borrowed key (a Str for String keys, say) it makes the owned key only
//   when it inserts.
// - `iter`, `iter_mut`, `keys`, `values`, `values_mut` borrow and
//   `into_iter`, `into_keys`, `into_values` consume, each from both ends
//   (iter.h). `range`/`range_mut` walk the entries between two bounds
//   (collections/bound.h); an inverted range, or one whose ends are equal
//   and both excluded, panics at the caller's line.
// - `lower_bound`/`upper_bound` and their `_mut` forms give a cursor at a
//   gap between entries (cursor.h).
// - `from` builds a map from a vector of entries in one step: a stable sort,
//   the last of equal keys kept, and nodes filled in order (bulk.h).
//   `append` moves all of another map in, its entries winning on equal
//   keys; `split_off` moves out every entry from a key on. `clone` copies.
// - `retain` keeps the entries a predicate accepts; `extract_if` takes out
//   those it accepts, lazily.
//
// A map is move-only; moving leaves the source empty. References to keys
// and values stay valid until the map changes. Node allocation failure
// aborts through the allocation-failure handler. A key order that is not a
// total order never corrupts memory; entries may then be unfindable, and
// cursor insertions report UnorderedKeyError. A predicate, a comparison or
// a clone that panics leaves the map consistent, every entry in it once.
//
// Debug: {k: v, k2: v2} (map_debug.h).
#pragma once

#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/collections/bound.h"
#include "alloc/src/collections/btree/bulk.h"
#include "alloc/src/collections/btree/carry.h"
#include "alloc/src/collections/btree/insert.h"
#include "alloc/src/collections/btree/iter.h"
#include "alloc/src/collections/btree/node.h"
#include "alloc/src/collections/btree/ordering.h"
#include "alloc/src/collections/btree/range_search.h"
#include "alloc/src/collections/btree/remove.h"
#include "alloc/src/collections/btree/search.h"
#include "alloc/src/collections/btree/split.h"
#include "alloc/src/slice/sort.h"
#include "alloc/src/vec/vec.h"
#include "core/src/mem/trivially_relocatable.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

#include <compare>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::collections::btree {

template <class K, class V, class Ordering, class Q> class Entry;
template <class K, class V, class Ordering> class OccupiedEntry;
template <class K, class V, class Ordering, class Q> class VacantEntry;
template <class K, class V, class Ordering, class F> class ExtractIf;
template <class K, class V, class Ordering, bool Mutable> class RawCursor;

namespace detail {
// The range checks' messages.
[[noreturn, gnu::cold, gnu::visibility("default")]] void range_inverted(Location at);
[[noreturn, gnu::cold, gnu::visibility("default")]] void range_empty_excluded(Location at);

template <class B> inline constexpr bool IS_UNBOUNDED = ::std::is_same_v<B, UnboundedBound>;
// Borrowed keys that an entry copies rather than points to.
template <class Q> inline constexpr bool COPIED_KEY = ::std::is_trivially_copyable_v<Q> && sizeof(Q) <= 32;
} // namespace detail

template <class K, class V, class Ordering = DefaultOrdering<K>> class BTreeMap {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<K> && ::std::is_nothrow_destructible_v<V>;

public:
  using key_type = K;
  using mapped_type = V;

  BTreeMap() = default;
  explicit BTreeMap(Ordering order) : order_(::std::move(order)) {}
  BTreeMap(BTreeMap&& other) noexcept : root_(other.root_), length_(other.length_), order_(::std::move(other.order_)) {
    other.root_ = Root{nullptr, 0};
    other.length_ = 0;
  }
  BTreeMap& operator=(BTreeMap&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      BTreeMap old(::std::move(*this));
      root_ = other.root_;
      length_ = other.length_;
      order_ = ::std::move(other.order_);
      other.root_ = Root{nullptr, 0};
      other.length_ = 0;
    }
    return *this;
  }
  BTreeMap(const BTreeMap&) = delete;
  BTreeMap& operator=(const BTreeMap&) = delete;
  ~BTreeMap() noexcept(NOTHROW_DROP) { drop_all(root_, length_); }

  // A map of the entries of `entries`, sorted stably by key; of equal keys
  // the last one stays. The comparison runs O(n log n) times, and the
  // nodes are filled in one pass. An order that the sort finds is not a
  // total order panics with the sort's message; a comparison that panics
  // drops every entry exactly once.
  static BTreeMap from(vec::Vec<KeyValue<K, V>>&& entries, Ordering order = Ordering()) {
    BTreeMap map(::std::move(order));
    map.bulk_build(::std::move(entries));
    return map;
  }
  // The same for anything with `next()` yielding KeyValue<K, V>.
  template <class Iterator> static BTreeMap from_iter(Iterator&& iterator, Ordering order = Ordering()) {
    vec::Vec<KeyValue<K, V>> entries;
    while (auto item = iterator.next()) entries.push(KeyValue<K, V>{::std::move(item->key), ::std::move(item->value)});
    return from(::std::move(entries), ::std::move(order));
  }

  // A copy: every key and value duplicated (by copy or `clone()`). When a
  // duplicate panics, what was copied so far is dropped and freed.
  BTreeMap clone() const requires boxed::Cloneable<K> && boxed::Cloneable<V> &&
      ::std::is_copy_constructible_v<Ordering> {
    BTreeMap copy(order_);
    if (length_ == 0) return copy;
    copy.root_ = Root{detail::new_leaf(LAYOUT), 0};
    detail::BulkPush<K, V> push(copy.root_, copy.length_);
    for (auto [key, value] : *this) {
      K key_copy(boxed::detail::duplicate_source(key));
      V value_copy(boxed::detail::duplicate_source(value));
      push.push(key_copy, value_copy);
    }
    return copy;
  }

  usize len() const { return length_; }
  bool is_empty() const { return length_ == 0; }

  // Drops every entry and frees every node.
  void clear() {
    const Root root = root_;
    const usize length = length_;
    root_ = Root{nullptr, 0};
    length_ = 0;
    drop_all(root, length);
  }

  // The value stored under `key`; `key` may be of any type the order
  // compares with K.
  template <class Q> Option<const V&> get(const Q& key) const {
    const Found found = search(key);
    if (!found.found) return None;
    return btree::values<K, V>(found.node)[found.index];
  }
  template <class Q> Option<V&> get_mut(const Q& key) {
    const Found found = search(key);
    if (!found.found) return None;
    return btree::values<K, V>(found.node)[found.index];
  }
  template <class Q> Option<KeyValue<const K&, const V&>> get_key_value(const Q& key) const {
    const Found found = search(key);
    if (!found.found) return None;
    return KeyValue<const K&, const V&>{btree::keys<K, V>(found.node)[found.index],
                                        btree::values<K, V>(found.node)[found.index]};
  }
  template <class Q> bool contains_key(const Q& key) const { return search(key).found; }

  // The entries with the smallest and the greatest key.
  Option<KeyValue<const K&, const V&>> first_key_value() const {
    if (length_ == 0) return None;
    const EdgePosition kv = first_kv();
    return KeyValue<const K&, const V&>{btree::keys<K, V>(kv.node)[kv.index], btree::values<K, V>(kv.node)[kv.index]};
  }
  Option<KeyValue<const K&, const V&>> last_key_value() const {
    if (length_ == 0) return None;
    const EdgePosition kv = last_kv();
    return KeyValue<const K&, const V&>{btree::keys<K, V>(kv.node)[kv.index], btree::values<K, V>(kv.node)[kv.index]};
  }
  Option<OccupiedEntry<K, V, Ordering>> first_entry() {
    if (length_ == 0) return None;
    const EdgePosition kv = first_kv();
    return OccupiedEntry<K, V, Ordering>(this, kv.node, kv.height, kv.index);
  }
  Option<OccupiedEntry<K, V, Ordering>> last_entry() {
    if (length_ == 0) return None;
    const EdgePosition kv = last_kv();
    return OccupiedEntry<K, V, Ordering>(this, kv.node, kv.height, kv.index);
  }
  Option<KeyValue<K, V>> pop_first() {
    if (length_ == 0) return None;
    const EdgePosition kv = first_kv();
    return take_entry(kv);
  }
  Option<KeyValue<K, V>> pop_last() {
    if (length_ == 0) return None;
    const EdgePosition kv = last_kv();
    return take_entry(kv);
  }

  // Stores `value` under `key`. When the key is present the stored key
  // stays, `key` is dropped and the old value is returned.
  Option<V> insert(K key, V value) {
    if (root_.node == nullptr) {
      insert_into_new_root(::std::move(key), ::std::move(value));
      return None;
    }
    const Found found = search(key);
    if (found.found) {
      V& slot = btree::values<K, V>(found.node)[found.index];
      Option<V> old(::std::move(slot));
      slot = ::std::move(value);
      return old;
    }
    insert_at_leaf(found.node, found.index, key, value);
    return None;
  }

  // Takes out the value stored under `key` and drops the stored key.
  template <class Q> Option<V> remove(const Q& key) {
    const Found found = search(key);
    if (!found.found) return None;
    Carry removed;
    remove_kv(found.node, found.height, found.index, removed);
    Option<V> value(::std::move(*removed.value()));
    removed.value()->~V();
    removed.key()->~K();
    return value;
  }
  // The same, keeping the stored key.
  template <class Q> Option<KeyValue<K, V>> remove_entry(const Q& key) {
    const Found found = search(key);
    if (!found.found) return None;
    return take_entry(EdgePosition{found.node, found.height, found.index});
  }

  // Keeps the entries for which `keep(key, value)` is true, in key order;
  // the others are dropped. `keep` gets the value as `V&`.
  template <class F> void retain(F&& keep) {
    auto extracted = extract_if([&](const K& key, V& value) { return !keep(key, value); });
    while (extracted.next().is_some()) {
    }
  }
  // A lazy walk in key order that takes out each entry for which
  // `take(key, value)` is true and yields it; entries it has not reached
  // when it is destroyed stay. The map must not be used otherwise while
  // the walk lives.
  template <class F> ExtractIf<K, V, Ordering, ::std::decay_t<F>> extract_if(F&& take) {
    return ExtractIf<K, V, Ordering, ::std::decay_t<F>>(this, ::std::forward<F>(take));
  }

  // Moves every entry of `other` into this map; on equal keys the entry of
  // `other` replaces this map's. `other` is left empty. O(n + m).
  void append(BTreeMap& other) {
    if (other.length_ == 0) return;
    if (length_ == 0) {
      ::std::swap(root_, other.root_);
      ::std::swap(length_, other.length_);
      return;
    }
    IntoIter<K, V> mine = into_iter();
    IntoIter<K, V> theirs = other.into_iter();
    root_ = Root{detail::new_leaf(LAYOUT), 0};
    detail::BulkPush<K, V> push(root_, length_);
    Option<KeyValue<K, V>> a = mine.next();
    Option<KeyValue<K, V>> b = theirs.next();
    while (a.is_some() || b.is_some()) {
      Option<KeyValue<K, V>>* take;
      if (a.is_none()) {
        take = &b;
      } else if (b.is_none()) {
        take = &a;
      } else {
        const auto answer = order_(a->key, b->key);
        if (answer == 0) {
          a = mine.next();
          continue;
        }
        take = answer < 0 ? &a : &b;
      }
      push.push((*take)->key, (*take)->value);
      *take = take == &a ? mine.next() : theirs.next();
    }
  }

  // Moves every entry whose key is not below `key` into a new map, which
  // is returned.
  template <class Q> BTreeMap split_off(const Q& key) {
    BTreeMap right(order_);
    if (length_ == 0) return right;
    const usize total = length_;
    right.root_ = detail::split_tree<K, V>(root_, order_, key);
    // Count the smaller side node by node; nodes hold at least five.
    if (right.root_.height < root_.height) {
      right.length_ = detail::count_entries(right.root_, LAYOUT);
      length_ = total - right.length_;
    } else {
      length_ = detail::count_entries(root_, LAYOUT);
      right.length_ = total - length_;
    }
    return right;
  }

  // The place of `key`: occupied (the key is dropped) or vacant (the entry
  // holds the key until it inserts).
  Entry<K, V, Ordering, K> entry(K key);
  // The same, looking up by a borrowed key that the order compares with K;
  // a vacant entry makes the owned key (K(key), or K::from(key)) only when
  // it inserts. A small trivially copyable key (an integer, a Str) is
  // copied into the entry; any other must outlive it.
  template <class Q>
  requires(!::std::is_same_v<::std::remove_cvref_t<Q>, K>) && requires(const Ordering& o, const Q& q, const K& k) {
    o(q, k);
  }
  Entry<K, V, Ordering, Q> entry(const Q& key);
  // A temporary that the entry would have to point to is refused.
  template <class Q>
  requires(!::std::is_same_v<::std::remove_cvref_t<Q>, K>) &&
      (!detail::COPIED_KEY<Q>)&&requires(const Ordering& o, const Q& q, const K& k) {
    o(q, k);
  }
  Entry<K, V, Ordering, Q> entry(const Q&& key) = delete;

  Iter<K, V> iter() const { return Iter<K, V>(root_, length_); }
  IterMut<K, V> iter_mut() { return IterMut<K, V>(root_, length_); }
  Keys<K, V> keys() const { return Keys<K, V>(iter()); }
  Values<K, V> values() const { return Values<K, V>(iter()); }
  ValuesMut<K, V> values_mut() { return ValuesMut<K, V>(iter_mut()); }
  // Every entry, moved out in key order; the map is left empty.
  IntoIter<K, V> into_iter() {
    IntoIter<K, V> all(root_, length_);
    root_ = Root{nullptr, 0};
    length_ = 0;
    return all;
  }
  IntoKeys<K, V> into_keys() { return IntoKeys<K, V>(into_iter()); }
  IntoValues<K, V> into_values() { return IntoValues<K, V>(into_iter()); }
  typename Iter<K, V>::Cursor begin() const { return iter().begin(); }
  detail::IterEnd end() const { return {}; }

  // The entries between `lower` and `upper`, each `included(x)`,
  // `excluded(x)` or UNBOUNDED (bound.h). Panics when the lower bound is
  // above the upper one, or when both are excluded and equal.
  template <class L, class U>
  Range<K, V> range(const L& lower, const U& upper, Location at = Location::caller()) const {
    const detail::Span span = find_span(lower, upper, at);
    return Range<K, V>(span.front, span.back);
  }
  template <class L, class U>
  RangeMut<K, V> range_mut(const L& lower, const U& upper, Location at = Location::caller()) {
    const detail::Span span = find_span(lower, upper, at);
    return RangeMut<K, V>(span.front, span.back);
  }

  // A cursor at the gap before the first entry above a lower bound, or
  // after the last entry within an upper bound.
  template <class B> RawCursor<K, V, Ordering, false> lower_bound(const B& bound) const;
  template <class B> RawCursor<K, V, Ordering, false> upper_bound(const B& bound) const;
  template <class B> RawCursor<K, V, Ordering, true> lower_bound_mut(const B& bound);
  template <class B> RawCursor<K, V, Ordering, true> upper_bound_mut(const B& bound);

  // Maps are equal when they hold equal keys with equal values in the same
  // order; they order lexicographically by (key, value).
  friend bool operator==(const BTreeMap& a, const BTreeMap& b) requires
      requires(const K& k1, const K& k2, const V& v1, const V& v2) {
    { k1 == k2 } -> ::std::convertible_to<bool>;
    { v1 == v2 } -> ::std::convertible_to<bool>;
  }
  {
    if (a.len() != b.len()) return false;
    auto left = a.iter();
    auto right = b.iter();
    while (auto x = left.next()) {
      auto y = right.next();
      if (!(x->key == y->key) || !(x->value == y->value)) return false;
    }
    return true;
  }
  friend auto operator<=>(const BTreeMap& a, const BTreeMap& b) requires ::std::three_way_comparable<K> &&
      ::std::three_way_comparable<V> {
    using Answer =
        ::std::common_comparison_category_t<::std::compare_three_way_result_t<K>, ::std::compare_three_way_result_t<V>>;
    auto left = a.iter();
    auto right = b.iter();
    for (;;) {
      auto x = left.next();
      auto y = right.next();
      if (x.is_none() || y.is_none()) return Answer(x.is_some() <=> y.is_some());
      if (auto c = x->key <=> y->key; c != 0) return Answer(c);
      if (auto c = x->value <=> y->value; c != 0) return Answer(c);
    }
  }

  // The tree itself, for tests that check its shape.
  Root root() const { return root_; }
  const Ordering& ordering() const { return order_; }

private:
  template <class, class, class, class> friend class VacantEntry;
  friend class OccupiedEntry<K, V, Ordering>;
  template <class, class, class, class> friend class ExtractIf;
  template <class, class, class, bool> friend class RawCursor;

  using Carry = detail::Carry<K, V>;
  using Found = detail::Found;

  template <class Q> Found search(const Q& key) const { return detail::search_tree<K, V>(root_, order_, key); }

  EdgePosition first_kv() const {
    const EdgePosition edge = detail::first_leaf_edge(root_.node, root_.height, LAYOUT);
    return detail::kv_after_leaf_edge(edge, LAYOUT);
  }
  EdgePosition last_kv() const {
    const EdgePosition edge = detail::last_leaf_edge(root_.node, root_.height, LAYOUT);
    return detail::kv_before_leaf_edge(edge, LAYOUT);
  }

  template <class L, class U> detail::Span find_span(const L& lower, const U& upper, Location at) const {
    if constexpr (!detail::IS_UNBOUNDED<L> && !detail::IS_UNBOUNDED<U>) {
      if (!lower.is_unbounded() && !upper.is_unbounded()) {
        const auto answer = order_(lower.value(), upper.value());
        if (answer > 0) detail::range_inverted(at);
        if (answer == 0 && lower.is_excluded() && upper.is_excluded()) detail::range_empty_excluded(at);
      }
    }
    return detail::span<K, V>(root_, order_, lower, upper);
  }

  static void drop_all(Root root, usize length) {
    if constexpr (::std::is_trivially_destructible_v<K> && ::std::is_trivially_destructible_v<V>) {
      (void)length;
      detail::free_tree(root, LAYOUT);
    } else {
      IntoIter<K, V> rest(root, length);
    }
  }

  V* insert_into_new_root(K&& key, V&& value) {
    V* stored = detail::insert_into_new_root<K, V>(root_, ::std::move(key), ::std::move(value));
    length_ = 1;
    return stored;
  }
  EdgePosition insert_at_leaf(NodeHeader* leaf, usize index, K& key, V& value) {
    ++length_;
    return detail::insert_at_leaf<K, V>(root_, leaf, index, key, value);
  }
  void remove_kv(NodeHeader* node, usize height, usize index, Carry& out) {
    --length_;
    detail::remove_kv<K, V>(root_, node, height, index, out);
  }
  Option<KeyValue<K, V>> take_entry(EdgePosition kv) {
    Carry removed;
    remove_kv(kv.node, kv.height, kv.index, removed);
    Option<KeyValue<K, V>> entry(KeyValue<K, V>{::std::move(*removed.key()), ::std::move(*removed.value())});
    removed.value()->~V();
    removed.key()->~K();
    return entry;
  }

  // Sorts the entries stably by key (through a permutation when they may
  // not move by their bytes) and pushes them in order, the last of each
  // run of equal keys winning.
  void bulk_build(vec::Vec<KeyValue<K, V>>&& entries) {
    const usize count = entries.len();
    if (count == 0) return;
    auto less = [this](const K& a, const K& b) { return order_(a, b) < 0; };
    constexpr bool BYTEWISE = core::mem::is_trivially_relocatable<KeyValue<K, V>>;
    // Input already in strictly increasing order (a common case: entries
    // collected from another ordered source) needs neither the sort nor the
    // search for equal neighbours; one pass of comparisons says so, and it
    // ends at the first step down of other input.
    KeyValue<K, V>* given = entries.as_mut_ptr();
    usize increasing = 1;
    while (increasing < count && less(given[increasing - 1].key, given[increasing].key)) ++increasing;
    if (increasing == count) {
      entries.set_len(0);
      struct Source {
        KeyValue<K, V>* items;
        usize count;
        usize next = 0;
        ~Source() {
          for (; next < count; ++next) items[next].~KeyValue<K, V>();
        }
      } source{given, count};
      root_ = Root{detail::new_leaf(LAYOUT), 0};
      detail::BulkPush<K, V> push(root_, length_);
      for (; source.next < count; ++source.next) {
        push.push(given[source.next].key, given[source.next].value);
        given[source.next].~KeyValue<K, V>();
      }
      return;
    }
    vec::Vec<usize> permutation;
    if constexpr (BYTEWISE) {
      ::vesk::alloc::slice::sort_by(
          entries.as_mut_slice(), [&](const KeyValue<K, V>& a, const KeyValue<K, V>& b) { return less(a.key, b.key); });
    } else {
      permutation = vec::Vec<usize>::with_capacity(count);
      for (usize i = 0; i < count; ++i) permutation.push(i);
      KeyValue<K, V>* unsorted = entries.as_mut_ptr();
      ::vesk::alloc::slice::sort_by(permutation.as_mut_slice(),
                                    [&](usize a, usize b) { return less(unsorted[a].key, unsorted[b].key); });
    }
    // From here the entries leave the vector one by one, in sorted order;
    // should a comparison panic, the guard drops the ones still there.
    struct Source {
      KeyValue<K, V>* items;
      const usize* permutation;
      usize count;
      usize next = 0;
      KeyValue<K, V>& at(usize i) const { return BYTEWISE ? items[i] : items[permutation[i]]; }
      ~Source() {
        for (; next < count; ++next) at(next).~KeyValue<K, V>();
      }
    } source{entries.as_mut_ptr(), permutation.as_ptr(), count};
    entries.set_len(0);
    root_ = Root{detail::new_leaf(LAYOUT), 0};
    detail::BulkPush<K, V> push(root_, length_);
    for (; source.next < count; ++source.next) {
      KeyValue<K, V>& item = source.at(source.next);
      const bool replaced = source.next + 1 < count && !less(item.key, source.at(source.next + 1).key);
      if (!replaced) push.push(item.key, item.value);
      item.~KeyValue<K, V>();
    }
  }

  Root root_{nullptr, 0};
  usize length_ = 0;
  [[no_unique_address]] Ordering order_{};
};

// An entry that holds a value.
template <class K, class V, class Ordering> class OccupiedEntry {
  using Map = BTreeMap<K, V, Ordering>;

public:
  const K& key() const { return btree::keys<K, V>(node_)[index_]; }
  V& get() const { return btree::values<K, V>(node_)[index_]; }
  // The value, for as long as the map lives unchanged.
  V& into_mut() const { return get(); }
  // Replaces the value and returns the old one.
  V insert(V value) {
    V old(::std::move(get()));
    get() = ::std::move(value);
    return old;
  }
  // Takes the entry out of the map; the stored key is dropped.
  V remove() {
    typename Map::Carry removed;
    map_->remove_kv(node_, height_, index_, removed);
    V value(::std::move(*removed.value()));
    removed.value()->~V();
    removed.key()->~K();
    return value;
  }
  // The same, keeping the key.
  KeyValue<K, V> remove_entry() { return ::std::move(*map_->take_entry(EdgePosition{node_, height_, index_})); }

private:
  friend class BTreeMap<K, V, Ordering>;
  template <class, class, class, class> friend class Entry;
  OccupiedEntry(Map* map, NodeHeader* node, usize height, usize index)
      : map_(map), node_(node), height_(height), index_(index) {}
  Map* map_;
  NodeHeader* node_;
  usize height_;
  usize index_;
};

namespace detail {
// The owned key made from a borrowed one.
template <class K, class Q> K make_key(const Q& key) {
  if constexpr (requires { K::from(key); }) {
    return K::from(key);
  } else {
    return K(key);
  }
}
} // namespace detail

// The place where a missing key would go. With Q = K it owns the key until
// it inserts; otherwise it borrows the looked-up key and makes the owned
// one on insertion.
template <class K, class V, class Ordering, class Q> class VacantEntry {
  using Map = BTreeMap<K, V, Ordering>;
  static constexpr bool OWNED = ::std::is_same_v<Q, K>;
  // A small trivially copyable key (an integer, a text view) is held by
  // value, so that a temporary passed to `entry` cannot dangle.
  static constexpr bool COPIED = !OWNED && detail::COPIED_KEY<Q>;
  using Held = ::std::conditional_t<OWNED || COPIED, Q, const Q*>;

public:
  const Q& key() const {
    if constexpr (OWNED || COPIED) {
      return key_;
    } else {
      return *key_;
    }
  }
  K into_key() && {
    if constexpr (OWNED) {
      return ::std::move(key_);
    } else {
      return detail::make_key<K>(key());
    }
  }
  // Stores the key with `value`; the reference stays valid until the map
  // changes.
  V& insert(V value) && {
    K key = ::std::move(*this).into_key();
    if (leaf_ == nullptr) return *map_->insert_into_new_root(::std::move(key), ::std::move(value));
    const EdgePosition at = map_->insert_at_leaf(leaf_, index_, key, value);
    return btree::values<K, V>(at.node)[at.index];
  }

private:
  friend class BTreeMap<K, V, Ordering>;
  template <class, class, class, class> friend class Entry;
  VacantEntry(Map* map, NodeHeader* leaf, usize index, Held&& key)
      : map_(map), leaf_(leaf), index_(index), key_(::std::move(key)) {}
  Map* map_;
  NodeHeader* leaf_; // null: the map has no root yet
  usize index_;
  Held key_;
};

// Occupied or vacant.
template <class K, class V, class Ordering, class Q> class Entry {
  using Map = BTreeMap<K, V, Ordering>;
  using Occupied = OccupiedEntry<K, V, Ordering>;
  using Vacant = VacantEntry<K, V, Ordering, Q>;

public:
  Entry(Entry&& other) noexcept : occupied_(other.occupied_) {
    if (occupied_) {
      ::new (static_cast<void*>(&occupied_entry_)) Occupied(other.occupied_entry_);
    } else {
      ::new (static_cast<void*>(&vacant_entry_)) Vacant(::std::move(other.vacant_entry_));
    }
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  Entry& operator=(Entry&&) = delete;
  ~Entry() {
    if (occupied_) {
      occupied_entry_.~Occupied();
    } else {
      vacant_entry_.~Vacant();
    }
  }

  bool is_occupied() const { return occupied_; }
  bool is_vacant() const { return !occupied_; }
  // The key looked up (the stored one when occupied).
  decltype(auto) key() const {
    if constexpr (::std::is_same_v<Q, K>) {
      return occupied_ ? occupied_entry_.key() : vacant_entry_.key();
    } else {
      return vacant_entry_.key();
    }
  }
  // The two sides; the caller has tested which one it is.
  Occupied& occupied() { return occupied_entry_; }
  Vacant&& vacant() { return ::std::move(vacant_entry_); }

  // The value, inserted first when the entry is vacant.
  V& or_insert(V value) && {
    if (occupied_) return occupied_entry_.into_mut();
    return ::std::move(vacant_entry_).insert(::std::move(value));
  }
  template <class F> V& or_insert_with(F&& make) && {
    if (occupied_) return occupied_entry_.into_mut();
    return ::std::move(vacant_entry_).insert(make());
  }
  V& or_default() && requires ::std::is_default_constructible_v<V> {
    if (occupied_) return occupied_entry_.into_mut();
    return ::std::move(vacant_entry_).insert(V());
  }
  // Runs `modify` on the value of an occupied entry.
  template <class F> Entry&& and_modify(F&& modify) && {
    if (occupied_) modify(occupied_entry_.get());
    return ::std::move(*this);
  }

private:
  friend class BTreeMap<K, V, Ordering>;
  explicit Entry(Occupied entry) : occupied_(true), occupied_entry_(entry) {}
  explicit Entry(Vacant&& entry) : occupied_(false), vacant_entry_(::std::move(entry)) {}
  bool occupied_;
  union {
    Occupied occupied_entry_;
    Vacant vacant_entry_;
  };
};

template <class K, class V, class Ordering> Entry<K, V, Ordering, K> BTreeMap<K, V, Ordering>::entry(K key) {
  const Found found = search(key);
  if (found.found)
    return Entry<K, V, Ordering, K>(OccupiedEntry<K, V, Ordering>(this, found.node, found.height, found.index));
  return Entry<K, V, Ordering, K>(VacantEntry<K, V, Ordering, K>(this, found.node, found.index, ::std::move(key)));
}

template <class K, class V, class Ordering> template <class Q>
requires(!::std::is_same_v<::std::remove_cvref_t<Q>, K>) && requires(const Ordering& o, const Q& q, const K& k) {
  o(q, k);
}
Entry<K, V, Ordering, Q> BTreeMap<K, V, Ordering>::entry(const Q& key) {
  const Found found = search(key);
  if (found.found)
    return Entry<K, V, Ordering, Q>(OccupiedEntry<K, V, Ordering>(this, found.node, found.height, found.index));
  if constexpr (detail::COPIED_KEY<Q>) {
    Q copy = key;
    return Entry<K, V, Ordering, Q>(VacantEntry<K, V, Ordering, Q>(this, found.node, found.index, ::std::move(copy)));
  } else {
    const Q* borrowed = &key;
    return Entry<K, V, Ordering, Q>(
        VacantEntry<K, V, Ordering, Q>(this, found.node, found.index, ::std::move(borrowed)));
  }
}

// The walk of `extract_if`. Its position is the gap before the next entry
// to look at. After taking an entry out it finds the gap again by
// searching for the removed key, since the repair of the tree moves
// entries between nodes; with a key order that is not a total order the
// walk may then look at some entries twice, but it still ends, as every
// step either passes an entry or removes one.
template <class K, class V, class Ordering, class F> class ExtractIf {
  using Map = BTreeMap<K, V, Ordering>;
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;

public:
  Option<KeyValue<K, V>> next() {
    while (edge_.node != nullptr) {
      const EdgePosition kv = detail::kv_after_leaf_edge(edge_, LAYOUT);
      if (kv.node == nullptr) {
        edge_.node = nullptr;
        return None;
      }
      if (!take_(static_cast<const K&>(btree::keys<K, V>(kv.node)[kv.index]), btree::values<K, V>(kv.node)[kv.index])) {
        edge_ = detail::leaf_edge_after_kv(kv, LAYOUT);
        continue;
      }
      // Owns the removed entry, so that a panicking comparison in the
      // search below still drops it.
      struct Taken {
        detail::Carry<K, V> carry;
        ~Taken() {
          carry.value()->~V();
          carry.key()->~K();
        }
      } taken;
      map_->remove_kv(kv.node, kv.height, kv.index, taken.carry);
      const detail::Found found = detail::search_tree<K, V>(map_->root_, map_->order_, *taken.carry.key());
      edge_ = found.found ? detail::leaf_edge_before_kv(EdgePosition{found.node, found.height, found.index}, LAYOUT)
                          : EdgePosition{found.node, 0, found.index};
      return KeyValue<K, V>{::std::move(*taken.carry.key()), ::std::move(*taken.carry.value())};
    }
    return None;
  }
  detail::RangeCursor<ExtractIf> begin() { return detail::RangeCursor<ExtractIf>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  friend class BTreeMap<K, V, Ordering>;
  ExtractIf(Map* map, F take)
      : map_(map),
        edge_(map->root_.node == nullptr ? EdgePosition{nullptr, 0, 0}
                                         : detail::first_leaf_edge(map->root_.node, map->root_.height, LAYOUT)),
        take_(::std::move(take)) {}
  Map* map_;
  EdgePosition edge_; // null once the walk is over
  F take_;
};

} // namespace vesk::alloc::collections::btree

namespace vesk::core::mem {
// An entry moves by its bytes when its key and value do.
template <class K, class V>
struct IsTriviallyRelocatable<alloc::collections::btree::KeyValue<K, V>>
    : ::std::bool_constant<is_trivially_relocatable<K> && is_trivially_relocatable<V>> {};
} // namespace vesk::core::mem

namespace vesk {
using alloc::collections::btree::BTreeMap;
} // namespace vesk

// Cursors, and the Debug forms, which need the Debug builders.
#include "alloc/src/collections/btree/cursor.h"
#include "alloc/src/collections/btree/map_debug.h"

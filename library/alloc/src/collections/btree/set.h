// BTreeSet<T, Ordering>: an ordered set, kept as the keys of a BTreeMap
// whose values take no room of their own (one byte each in the node).
//
// Everything the map says about order, memory and panics holds here:
// `insert` keeps the stored element when an equal one is present, the
// iterators walk from both ends in order, `range` takes the map's bounds,
// and a key order that is not a total order never corrupts memory.
//
// The set operations `union_with` (`union` is a reserved word),
// `intersection`, `difference` and `symmetric_difference` are lazy
// iterators over two sets, yielding references to their elements in order;
// each is a merge of the two sorted walks, except that an intersection or
// difference with a much smaller set looks the small side's elements up in
// the large one instead. The two sets must share an order. `is_subset`,
// `is_superset` and `is_disjoint` stop at the first answer.
//
// Debug: {a, b, c} (set_debug.h).
#pragma once

#include "alloc/src/collections/btree/map.h"

#include <compare>
#include <utility>

namespace vesk::alloc::collections::btree {

// The value of every entry of a set's map.
struct SetValue {
  friend constexpr bool operator==(SetValue, SetValue) { return true; }
  friend constexpr auto operator<=>(SetValue, SetValue) { return ::std::strong_ordering::equal; }
};

template <class T> using SetIter = Keys<T, SetValue>;
template <class T> using SetRange = Projected<Range<T, SetValue>, detail::KeyOf>;
template <class T> using SetIntoIter = IntoKeys<T, SetValue>;

namespace detail {

// A walk over a set's elements with the next one held.
template <class T> class Peeked {
public:
  explicit Peeked(SetIter<T> walk) : walk_(::std::move(walk)), head_(walk_.next()) {}
  const T* peek() const { return head_.is_some() ? &*head_ : nullptr; }
  const T* take() {
    const T* out = peek();
    head_ = walk_.next();
    return out;
  }
  usize len() const { return walk_.len() + (head_.is_some() ? 1 : 0); }

private:
  SetIter<T> walk_;
  Option<const T&> head_;
};

// A small set is looked up element by element in a large one when the
// large one holds this many times more.
inline constexpr usize SEARCH_RATIO = 16;

} // namespace detail

template <class T, class Ordering> class BTreeSet;

// The elements of both sets, each once (those of `a` when equal).
template <class T, class Ordering> class Union {
public:
  Option<const T&> next() {
    const T* x = a_.peek();
    const T* y = b_.peek();
    if (x == nullptr && y == nullptr) return None;
    if (x == nullptr) return *b_.take();
    if (y == nullptr) return *a_.take();
    const auto answer = (*order_)(*x, *y);
    if (answer > 0) return *b_.take();
    if (answer == 0) (void)b_.take();
    return *a_.take();
  }
  detail::RangeCursor<Union> begin() { return detail::RangeCursor<Union>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  friend class BTreeSet<T, Ordering>;
  Union(const Ordering* order, SetIter<T> a, SetIter<T> b) : order_(order), a_(::std::move(a)), b_(::std::move(b)) {}
  const Ordering* order_;
  detail::Peeked<T> a_;
  detail::Peeked<T> b_;
};

// The elements of `a` that are also in `b`.
template <class T, class Ordering> class Intersection {
public:
  Option<const T&> next() {
    if (other_ != nullptr) {
      // Look each of the small side's elements up in the large set.
      while (const T* x = a_.take()) {
        if (other_->contains(*x)) return *x;
      }
      return None;
    }
    const T* x = a_.peek();
    const T* y = b_.peek();
    while (x != nullptr && y != nullptr) {
      const auto answer = (*order_)(*x, *y);
      if (answer < 0) {
        (void)a_.take();
        x = a_.peek();
      } else if (answer > 0) {
        (void)b_.take();
        y = b_.peek();
      } else {
        (void)b_.take();
        return *a_.take();
      }
    }
    return None;
  }
  detail::RangeCursor<Intersection> begin() { return detail::RangeCursor<Intersection>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  friend class BTreeSet<T, Ordering>;
  Intersection(const Ordering* order, SetIter<T> a, SetIter<T> b, const BTreeSet<T, Ordering>* other)
      : order_(order), a_(::std::move(a)), b_(::std::move(b)), other_(other) {}
  const Ordering* order_;
  detail::Peeked<T> a_;
  detail::Peeked<T> b_;
  const BTreeSet<T, Ordering>* other_; // set: search mode, `a_` is the small side
};

// The elements of `a` that are not in `b`.
template <class T, class Ordering> class Difference {
public:
  Option<const T&> next() {
    if (other_ != nullptr) {
      while (const T* x = a_.take()) {
        if (!other_->contains(*x)) return *x;
      }
      return None;
    }
    for (;;) {
      const T* x = a_.peek();
      if (x == nullptr) return None;
      const T* y = b_.peek();
      if (y == nullptr) return *a_.take();
      const auto answer = (*order_)(*x, *y);
      if (answer < 0) return *a_.take();
      (void)b_.take();
      if (answer == 0) (void)a_.take();
    }
  }
  detail::RangeCursor<Difference> begin() { return detail::RangeCursor<Difference>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  friend class BTreeSet<T, Ordering>;
  Difference(const Ordering* order, SetIter<T> a, SetIter<T> b, const BTreeSet<T, Ordering>* other)
      : order_(order), a_(::std::move(a)), b_(::std::move(b)), other_(other) {}
  const Ordering* order_;
  detail::Peeked<T> a_;
  detail::Peeked<T> b_;
  const BTreeSet<T, Ordering>* other_;
};

// The elements in exactly one of the sets.
template <class T, class Ordering> class SymmetricDifference {
public:
  Option<const T&> next() {
    for (;;) {
      const T* x = a_.peek();
      const T* y = b_.peek();
      if (x == nullptr && y == nullptr) return None;
      if (x == nullptr) return *b_.take();
      if (y == nullptr) return *a_.take();
      const auto answer = (*order_)(*x, *y);
      if (answer < 0) return *a_.take();
      if (answer > 0) return *b_.take();
      (void)a_.take();
      (void)b_.take();
    }
  }
  detail::RangeCursor<SymmetricDifference> begin() {
    return detail::RangeCursor<SymmetricDifference>(::std::move(*this));
  }
  detail::IterEnd end() const { return {}; }

private:
  friend class BTreeSet<T, Ordering>;
  SymmetricDifference(const Ordering* order, SetIter<T> a, SetIter<T> b)
      : order_(order), a_(::std::move(a)), b_(::std::move(b)) {}
  const Ordering* order_;
  detail::Peeked<T> a_;
  detail::Peeked<T> b_;
};

template <class T, class Ordering = DefaultOrdering<T>> class BTreeSet {
  using Map = BTreeMap<T, SetValue, Ordering>;

public:
  BTreeSet() = default;
  explicit BTreeSet(Ordering order) : map_(::std::move(order)) {}
  BTreeSet(BTreeSet&&) noexcept = default;
  BTreeSet& operator=(BTreeSet&&) = default;
  BTreeSet(const BTreeSet&) = delete;
  BTreeSet& operator=(const BTreeSet&) = delete;

  // A set of the elements of `elements`, built in one step; of equal
  // elements the last one stays.
  static BTreeSet from(vec::Vec<T>&& elements, Ordering order = Ordering()) {
    vec::Vec<KeyValue<T, SetValue>> entries = vec::Vec<KeyValue<T, SetValue>>::with_capacity(elements.len());
    for (T& element : elements) entries.push(KeyValue<T, SetValue>{::std::move(element), SetValue{}});
    elements.clear();
    return BTreeSet(Map::from(::std::move(entries), ::std::move(order)));
  }
  BTreeSet clone() const requires boxed::Cloneable<T> && ::std::is_copy_constructible_v<Ordering> {
    return BTreeSet(map_.clone());
  }

  usize len() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  void clear() { map_.clear(); }

  // Adds `value`; false (and `value` dropped) when an equal element is
  // already there.
  bool insert(T value) { return map_.insert(::std::move(value), SetValue{}).is_none(); }
  template <class Q> bool remove(const Q& value) { return map_.remove(value).is_some(); }
  // Takes out the stored element equal to `value`.
  template <class Q> Option<T> take(const Q& value) {
    auto entry = map_.remove_entry(value);
    if (entry.is_none()) return None;
    return ::std::move(entry->key);
  }
  template <class Q> bool contains(const Q& value) const { return map_.contains_key(value); }
  template <class Q> Option<const T&> get(const Q& value) const {
    auto entry = map_.get_key_value(value);
    if (entry.is_none()) return None;
    return entry->key;
  }

  Option<const T&> first() const {
    auto entry = map_.first_key_value();
    if (entry.is_none()) return None;
    return entry->key;
  }
  Option<const T&> last() const {
    auto entry = map_.last_key_value();
    if (entry.is_none()) return None;
    return entry->key;
  }
  Option<T> pop_first() {
    auto entry = map_.pop_first();
    if (entry.is_none()) return None;
    return ::std::move(entry->key);
  }
  Option<T> pop_last() {
    auto entry = map_.pop_last();
    if (entry.is_none()) return None;
    return ::std::move(entry->key);
  }

  template <class F> void retain(F&& keep) {
    map_.retain([&](const T& value, SetValue&) { return keep(value); });
  }
  void append(BTreeSet& other) { map_.append(other.map_); }
  template <class Q> BTreeSet split_off(const Q& value) { return BTreeSet(map_.split_off(value)); }

  SetIter<T> iter() const { return map_.keys(); }
  SetIntoIter<T> into_iter() { return map_.into_keys(); }
  detail::RangeCursor<SetIter<T>> begin() const { return detail::RangeCursor<SetIter<T>>(iter()); }
  detail::IterEnd end() const { return {}; }
  template <class L, class U>
  SetRange<T> range(const L& lower, const U& upper, Location at = Location::caller()) const {
    return SetRange<T>(map_.range(lower, upper, at));
  }

  Union<T, Ordering> union_with(const BTreeSet& other) const {
    return Union<T, Ordering>(&map_.ordering(), iter(), other.iter());
  }
  Intersection<T, Ordering> intersection(const BTreeSet& other) const {
    const BTreeSet& small = len() <= other.len() ? *this : other;
    const BTreeSet& large = len() <= other.len() ? other : *this;
    const bool search = small.len() * detail::SEARCH_RATIO < large.len();
    return Intersection<T, Ordering>(&map_.ordering(), small.iter(), large.iter(), search ? &large : nullptr);
  }
  Difference<T, Ordering> difference(const BTreeSet& other) const {
    const bool search = len() * detail::SEARCH_RATIO < other.len();
    return Difference<T, Ordering>(&map_.ordering(), iter(), other.iter(), search ? &other : nullptr);
  }
  SymmetricDifference<T, Ordering> symmetric_difference(const BTreeSet& other) const {
    return SymmetricDifference<T, Ordering>(&map_.ordering(), iter(), other.iter());
  }

  bool is_subset(const BTreeSet& other) const {
    if (len() > other.len()) return false;
    return difference(other).next().is_none();
  }
  bool is_superset(const BTreeSet& other) const { return other.is_subset(*this); }
  bool is_disjoint(const BTreeSet& other) const { return intersection(other).next().is_none(); }

  friend bool operator==(const BTreeSet& a, const BTreeSet& b) requires requires(const T& x, const T& y) { x == y; }
  { return a.map_ == b.map_; }
  friend auto operator<=>(const BTreeSet& a, const BTreeSet& b) requires ::std::three_way_comparable<T> {
    return a.map_ <=> b.map_;
  }

  // The map underneath, for tests that check the tree.
  const Map& as_map() const { return map_; }

private:
  explicit BTreeSet(Map&& map) : map_(::std::move(map)) {}
  Map map_;
};

} // namespace vesk::alloc::collections::btree

namespace vesk {
using alloc::collections::btree::BTreeSet;
} // namespace vesk

#include "alloc/src/collections/btree/set_debug.h"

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
//   old value; the new key is dropped.
// - `remove` returns the value; the key is dropped.
// - `entry` finds the place of a key once: an occupied entry reads,
//   replaces or removes the value, a vacant one inserts it.
// - `iter`, `iter_mut` borrow (iter.h); `into_iter` consumes the map.
//
// A map is move-only; moving leaves the source empty. References to keys
// and values stay valid until the map changes. Node allocation failure
// aborts through the allocation-failure handler. A key order that is not a
// total order never corrupts memory; entries may then be unfindable.
//
// Debug: {k: v, k2: v2} (map_debug.h).
#pragma once

#include "alloc/src/collections/btree/carry.h"
#include "alloc/src/collections/btree/insert.h"
#include "alloc/src/collections/btree/iter.h"
#include "alloc/src/collections/btree/node.h"
#include "alloc/src/collections/btree/ordering.h"
#include "alloc/src/collections/btree/remove.h"
#include "alloc/src/collections/btree/search.h"
#include "core/src/option/option.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::collections::btree {

template <class K, class V, class Ordering> class Entry;
template <class K, class V, class Ordering> class OccupiedEntry;
template <class K, class V, class Ordering> class VacantEntry;

template <class K, class V, class Ordering = DefaultOrdering<K>> class BTreeMap {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<K> && ::std::is_nothrow_destructible_v<V>;

public:
  using key_type = K;
  using mapped_type = V;

  BTreeMap() = default;
  explicit BTreeMap(Ordering order) : order_(::std::move(order)) {}
  BTreeMap(BTreeMap&& other) noexcept
      : root_(other.root_), length_(other.length_), order_(::std::move(other.order_)) {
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
    return values<K, V>(found.node)[found.index];
  }
  template <class Q> Option<V&> get_mut(const Q& key) {
    const Found found = search(key);
    if (!found.found) return None;
    return values<K, V>(found.node)[found.index];
  }
  template <class Q> bool contains_key(const Q& key) const { return search(key).found; }

  // The entries with the smallest and the greatest key.
  Option<KeyValue<const K&, const V&>> first_key_value() const {
    if (length_ == 0) return None;
    NodeHeader* node = root_.node;
    for (usize height = root_.height; height > 0; --height) node = edges(node, LAYOUT)[0];
    return KeyValue<const K&, const V&>{keys<K, V>(node)[0], values<K, V>(node)[0]};
  }
  Option<KeyValue<const K&, const V&>> last_key_value() const {
    if (length_ == 0) return None;
    NodeHeader* node = root_.node;
    for (usize height = root_.height; height > 0; --height) node = edges(node, LAYOUT)[node->len];
    const usize last = node->len - 1u;
    return KeyValue<const K&, const V&>{keys<K, V>(node)[last], values<K, V>(node)[last]};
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
      V& slot = values<K, V>(found.node)[found.index];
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
    Carry removed;
    remove_kv(found.node, found.height, found.index, removed);
    Option<KeyValue<K, V>> entry(KeyValue<K, V>{::std::move(*removed.key()), ::std::move(*removed.value())});
    removed.value()->~V();
    removed.key()->~K();
    return entry;
  }

  // The place of `key`: occupied (the key is dropped) or vacant (the entry
  // holds the key until it inserts).
  Entry<K, V, Ordering> entry(K key);

  Iter<K, V> iter() const { return Iter<K, V>(root_, length_); }
  IterMut<K, V> iter_mut() { return IterMut<K, V>(root_, length_); }
  // Every entry, moved out in key order; the map is left empty.
  IntoIter<K, V> into_iter() {
    IntoIter<K, V> all(root_, length_);
    root_ = Root{nullptr, 0};
    length_ = 0;
    return all;
  }
  typename Iter<K, V>::Cursor begin() const { return iter().begin(); }
  detail::IterEnd end() const { return {}; }

  // The tree itself, for tests that check its shape.
  Root root() const { return root_; }
  const Ordering& ordering() const { return order_; }

private:
  friend class OccupiedEntry<K, V, Ordering>;
  friend class VacantEntry<K, V, Ordering>;

  using Carry = detail::Carry<K, V>;
  using Found = detail::Found;

  template <class Q> Found search(const Q& key) const { return detail::search_tree<K, V>(root_, order_, key); }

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
  V* insert_at_leaf(NodeHeader* leaf, usize index, K& key, V& value) {
    ++length_;
    return detail::insert_at_leaf<K, V>(root_, leaf, index, key, value);
  }
  void remove_kv(NodeHeader* node, usize height, usize index, Carry& out) {
    --length_;
    detail::remove_kv<K, V>(root_, node, height, index, out);
  }

  Root root_{nullptr, 0};
  usize length_ = 0;
  [[no_unique_address]] Ordering order_{};
};

// An entry that holds a value.
template <class K, class V, class Ordering> class OccupiedEntry {
  using Map = BTreeMap<K, V, Ordering>;

public:
  const K& key() const { return keys<K, V>(node_)[index_]; }
  V& get() const { return values<K, V>(node_)[index_]; }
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

private:
  friend class BTreeMap<K, V, Ordering>;
  friend class Entry<K, V, Ordering>;
  OccupiedEntry(Map* map, NodeHeader* node, usize height, usize index)
      : map_(map), node_(node), height_(height), index_(index) {}
  Map* map_;
  NodeHeader* node_;
  usize height_;
  usize index_;
};

// The place where a missing key would go; owns the key until it inserts.
template <class K, class V, class Ordering> class VacantEntry {
  using Map = BTreeMap<K, V, Ordering>;

public:
  const K& key() const { return key_; }
  K into_key() && { return ::std::move(key_); }
  // Stores the key with `value`; the reference stays valid until the map
  // changes.
  V& insert(V value) && {
    if (leaf_ == nullptr) return *map_->insert_into_new_root(::std::move(key_), ::std::move(value));
    return *map_->insert_at_leaf(leaf_, index_, key_, value);
  }

private:
  friend class BTreeMap<K, V, Ordering>;
  friend class Entry<K, V, Ordering>;
  VacantEntry(Map* map, NodeHeader* leaf, usize index, K&& key)
      : map_(map), leaf_(leaf), index_(index), key_(::std::move(key)) {}
  Map* map_;
  NodeHeader* leaf_; // null: the map has no root yet
  usize index_;
  K key_;
};

// Occupied or vacant.
template <class K, class V, class Ordering> class Entry {
  using Map = BTreeMap<K, V, Ordering>;

public:
  Entry(Entry&& other) noexcept : occupied_(other.occupied_) {
    if (occupied_) {
      ::new (static_cast<void*>(&occupied_entry_)) OccupiedEntry<K, V, Ordering>(other.occupied_entry_);
    } else {
      ::new (static_cast<void*>(&vacant_entry_)) VacantEntry<K, V, Ordering>(::std::move(other.vacant_entry_));
    }
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  Entry& operator=(Entry&&) = delete;
  ~Entry() {
    if (occupied_) {
      occupied_entry_.~OccupiedEntry();
    } else {
      vacant_entry_.~VacantEntry();
    }
  }

  bool is_occupied() const { return occupied_; }
  bool is_vacant() const { return !occupied_; }
  const K& key() const { return occupied_ ? occupied_entry_.key() : vacant_entry_.key(); }
  // The two sides; the caller has tested which one it is.
  OccupiedEntry<K, V, Ordering>& occupied() { return occupied_entry_; }
  VacantEntry<K, V, Ordering>&& vacant() { return ::std::move(vacant_entry_); }

  // The value, inserted first when the entry is vacant.
  V& or_insert(V value) && {
    if (occupied_) return occupied_entry_.into_mut();
    return ::std::move(vacant_entry_).insert(::std::move(value));
  }
  template <class F> V& or_insert_with(F&& make) && {
    if (occupied_) return occupied_entry_.into_mut();
    return ::std::move(vacant_entry_).insert(make());
  }
  V& or_default() &&
    requires ::std::is_default_constructible_v<V>
  {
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
  explicit Entry(OccupiedEntry<K, V, Ordering> entry) : occupied_(true), occupied_entry_(entry) {}
  explicit Entry(VacantEntry<K, V, Ordering>&& entry) : occupied_(false), vacant_entry_(::std::move(entry)) {}
  bool occupied_;
  union {
    OccupiedEntry<K, V, Ordering> occupied_entry_;
    VacantEntry<K, V, Ordering> vacant_entry_;
  };
};

template <class K, class V, class Ordering> Entry<K, V, Ordering> BTreeMap<K, V, Ordering>::entry(K key) {
  const Found found = search(key);
  if (found.found) return Entry<K, V, Ordering>(OccupiedEntry<K, V, Ordering>(this, found.node, found.height, found.index));
  return Entry<K, V, Ordering>(VacantEntry<K, V, Ordering>(this, found.node, found.index, ::std::move(key)));
}

} // namespace vesk::alloc::collections::btree

namespace vesk {
using alloc::collections::btree::BTreeMap;
} // namespace vesk

// The Debug forms, which need the Debug builders.
#include "alloc/src/collections/btree/map_debug.h"

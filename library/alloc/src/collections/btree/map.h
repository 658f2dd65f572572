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

#include "alloc/src/collections/btree/iter.h"
#include "alloc/src/collections/btree/node.h"
#include "alloc/src/collections/btree/ordering.h"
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

  // Room for one entry on its way between nodes.
  struct Carry {
    alignas(K) unsigned char key_bytes[sizeof(K)];
    alignas(V) unsigned char value_bytes[sizeof(V)];
    K* key() { return reinterpret_cast<K*>(key_bytes); }
    V* value() { return reinterpret_cast<V*>(value_bytes); }
  };

  // A KV when `found`, else the leaf edge where the key belongs (node null
  // when there is no root).
  struct Found {
    NodeHeader* node;
    usize height;
    usize index;
    bool found;
  };

  template <class Q> Found search(const Q& key) const {
    NodeHeader* node = root_.node;
    if (node == nullptr) return Found{nullptr, 0, 0, false};
    usize height = root_.height;
    for (;;) {
      const K* stored = keys<K, V>(node);
      const usize len = node->len;
      usize index = 0;
      for (; index < len; ++index) {
        const auto order = order_(key, stored[index]);
        if (order > 0) continue;
        if (order == 0) return Found{node, height, index, true};
        break;
      }
      if (height == 0) return Found{node, 0, index, false};
      node = edges(node, LAYOUT)[index];
      --height;
      prefetch_node(node, height);
    }
  }

  // The scan of a node reads its header and keys, and a hit in a leaf its
  // value: ask for all of those cache lines at once rather than one miss
  // after another. Always inlined, since a call to a function that only
  // prefetches counts as free of effects and may be dropped.
  [[gnu::always_inline]] static void prefetch_node(const NodeHeader* node, usize height) {
    using Leaf = LeafNode<K, V>;
    constexpr usize KEYS_END = offsetof(Leaf, value_bytes);
    constexpr usize LEAF_END = LAYOUT.leaf_size < 256 ? LAYOUT.leaf_size : 256;
    const auto* bytes = reinterpret_cast<const unsigned char*>(node);
    const usize end = height == 0 ? LEAF_END : (KEYS_END < 256 ? KEYS_END : 256);
    for (usize offset = 64; offset < end; offset += 64) __builtin_prefetch(bytes + offset);
  }

  static void drop_all(Root root, usize length) {
    if constexpr (::std::is_trivially_destructible_v<K> && ::std::is_trivially_destructible_v<V>) {
      (void)length;
      detail::free_tree(root, LAYOUT);
    } else {
      IntoIter<K, V> rest(root, length);
    }
  }

  // Insertion.

  V* insert_into_new_root(K&& key, V&& value) {
    NodeHeader* leaf = detail::new_leaf(LAYOUT);
    root_ = Root{leaf, 0};
    put(leaf, 0, 0, key, value);
    length_ = 1;
    return values<K, V>(leaf);
  }

  // Stores an entry at `index` of a node with `len` < CAPACITY entries.
  static void put(NodeHeader* node, usize index, usize len, K& key, V& value) {
    K* stored_keys = keys<K, V>(node);
    V* stored_values = values<K, V>(node);
    slots::shift_right(stored_keys, index, len);
    ::new (static_cast<void*>(stored_keys + index)) K(::std::move(key));
    slots::shift_right(stored_values, index, len);
    ::new (static_cast<void*>(stored_values + index)) V(::std::move(value));
    node->len = static_cast<u16>(len + 1);
  }
  static void put(NodeHeader* node, usize index, usize len, Carry& entry) {
    K* stored_keys = keys<K, V>(node);
    V* stored_values = values<K, V>(node);
    slots::shift_right(stored_keys, index, len);
    slots::relocate(stored_keys + index, entry.key(), 1);
    slots::shift_right(stored_values, index, len);
    slots::relocate(stored_values + index, entry.value(), 1);
    node->len = static_cast<u16>(len + 1);
  }

  // Where a full node splits for an insertion at `edge`: both halves end
  // with 5 or 6 entries.
  struct SplitPoint {
    usize middle;
    bool into_left;
    usize index; // in the chosen half
  };
  static SplitPoint splitpoint(usize edge) {
    if (edge < B - 1) return {B - 2, true, edge};
    if (edge == B - 1) return {B - 1, true, edge};
    if (edge == B) return {B - 1, false, 0};
    return {B, false, edge - (B + 1)};
  }

  // The entries after `middle` of the full node `left` move to the empty
  // `right`; the middle entry goes into `up`.
  static void split_entries(NodeHeader* left, NodeHeader* right, usize middle, Carry& up) {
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

  V* insert_at_leaf(NodeHeader* leaf, usize index, K& key, V& value) {
    ++length_;
    const usize len = leaf->len;
    if (len < CAPACITY) [[likely]] {
      put(leaf, index, len, key, value);
      return values<K, V>(leaf) + index;
    }
    const SplitPoint split = splitpoint(index);
    NodeHeader* right = detail::new_leaf(LAYOUT);
    Carry up;
    split_entries(leaf, right, split.middle, up);
    NodeHeader* target = split.into_left ? leaf : right;
    put(target, split.index, target->len, key, value);
    insert_upwards(leaf, up, right);
    return values<K, V>(target) + split.index;
  }

  // `left` split into itself, `up` and `right`: the separator goes to the
  // parent's entry at left's index_in_parent, `right` to the edge after it;
  // a full parent splits in turn, and a split root grows a new root.
  void insert_upwards(NodeHeader* left, Carry& first_up, NodeHeader* right) {
    Carry second_up;
    Carry* up = &first_up;
    Carry* next_up = &second_up;
    for (usize height = 0;; ++height) {
      NodeHeader* parent = left->parent;
      if (parent == nullptr) {
        detail::push_internal_level(root_, LAYOUT);
        put(root_.node, 0, 0, *up);
        detail::insert_edge(root_.node, root_.height, 0, 0, right, height, LAYOUT);
        return;
      }
      const usize index = left->index_in_parent;
      const usize parent_len = parent->len;
      if (parent_len < CAPACITY) {
        put(parent, index, parent_len, *up);
        detail::insert_edge(parent, height + 1, index, parent_len, right, height, LAYOUT);
        return;
      }
      const SplitPoint split = splitpoint(index);
      NodeHeader* parent_right = detail::new_internal(LAYOUT);
      split_entries(parent, parent_right, split.middle, *next_up);
      detail::split_edges(parent, parent_right, split.middle, CAPACITY, LAYOUT);
      NodeHeader* target = split.into_left ? parent : parent_right;
      const usize target_len = target->len;
      put(target, split.index, target_len, *up);
      detail::insert_edge(target, height + 1, split.index, target_len, right, height, LAYOUT);
      left = parent;
      right = parent_right;
      Carry* spent = up;
      up = next_up;
      next_up = spent;
    }
  }

  // Removal.

  // Takes the entry at (node, height, index) into `out` and repairs the
  // tree. An entry of an internal node is replaced by its predecessor, the
  // last entry of the rightmost leaf of its left subtree; the predecessor is
  // written into the internal slot before that leaf is repaired, since the
  // repair may move entries through the internal node.
  void remove_kv(NodeHeader* node, usize height, usize index, Carry& out) {
    --length_;
    if (height == 0) {
      const usize len = node->len;
      slots::relocate(out.key(), keys<K, V>(node) + index, 1);
      slots::relocate(out.value(), values<K, V>(node) + index, 1);
      slots::shift_left(keys<K, V>(node), index, len);
      slots::shift_left(values<K, V>(node), index, len);
      node->len = static_cast<u16>(len - 1);
      fix(node, 0);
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
    fix(leaf, 0);
  }

  // Repairs `node` (at `height`) when it has fallen below MIN_LEN entries:
  // a merge with a sibling when the two fit in one node (and then the
  // parent, which lost an entry, is looked at), else a steal from the
  // sibling of as many entries as the node lacks. The left sibling is
  // preferred. An internal root left without entries is removed.
  void fix(NodeHeader* node, usize height) {
    for (;;) {
      const usize len = node->len;
      NodeHeader* parent = node->parent;
      if (parent == nullptr) {
        if (len == 0 && height > 0) detail::pop_internal_level(root_, LAYOUT);
        return;
      }
      if (len >= MIN_LEN) return;
      if (parent->len == 0) [[unlikely]]
        detail::check_failed(detail::Check::EmptyInternalNode);
      const usize index = node->index_in_parent;
      const bool has_left = index > 0;
      const usize separator = has_left ? index - 1 : 0;
      NodeHeader** siblings = edges(parent, LAYOUT);
      NodeHeader* left = siblings[separator];
      NodeHeader* right = siblings[separator + 1];
      if (static_cast<usize>(left->len) + right->len < CAPACITY) {
        merge(parent, separator, left, right, height);
        node = parent;
        ++height;
        continue;
      }
      if (has_left) {
        bulk_steal_left(parent, separator, left, right, MIN_LEN - len, height);
      } else {
        bulk_steal_right(parent, separator, left, right, MIN_LEN - len, height);
      }
      return;
    }
  }

  // `left` takes the parent's entry `separator` and all of `right`, which
  // is freed; the parent loses that entry and the edge after it.
  static void merge(NodeHeader* parent, usize separator, NodeHeader* left, NodeHeader* right, usize height) {
    const usize left_len = left->len;
    const usize right_len = right->len;
    const usize parent_len = parent->len;
    const usize new_left_len = left_len + 1 + right_len;
    if (new_left_len > CAPACITY) [[unlikely]]
      detail::check_failed(detail::Check::MergedLength);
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
    detail::remove_parent_edge(parent, separator + 1, parent_len, LAYOUT);
    parent->len = static_cast<u16>(parent_len - 1);
    if (height > 0) detail::merge_edges(left, left_len, right, right_len, LAYOUT);
    left->len = static_cast<u16>(new_left_len);
    detail::free_node(right, height, LAYOUT);
  }

  // `right` takes `count` entries from the end of `left` through the
  // parent's entry `separator`.
  static void bulk_steal_left(NodeHeader* parent, usize separator, NodeHeader* left, NodeHeader* right,
                              usize count, usize height) {
    const usize old_left_len = left->len;
    const usize old_right_len = right->len;
    if (old_right_len + count > CAPACITY) [[unlikely]]
      detail::check_failed(detail::Check::RightRoomForSteal);
    if (old_left_len < count) [[unlikely]]
      detail::check_failed(detail::Check::LeftHasEnough);
    const usize new_left_len = old_left_len - count;
    steal_left_run(keys<K, V>(parent) + separator, keys<K, V>(left), keys<K, V>(right), new_left_len, old_right_len,
                   count);
    steal_left_run(values<K, V>(parent) + separator, values<K, V>(left), values<K, V>(right), new_left_len,
                   old_right_len, count);
    if (height > 0) detail::steal_left_edges(left, old_left_len, right, old_right_len, count, LAYOUT);
    left->len = static_cast<u16>(new_left_len);
    right->len = static_cast<u16>(old_right_len + count);
  }
  template <class T>
  static void steal_left_run(T* separator, T* left, T* right, usize new_left_len, usize old_right_len, usize count) {
    slots::shift_right(right, 0, old_right_len, count);
    slots::relocate(right, left + new_left_len + 1, count - 1);
    slots::relocate(right + count - 1, separator, 1);
    slots::relocate(separator, left + new_left_len, 1);
  }

  // `left` takes `count` entries from the front of `right` through the
  // parent's entry `separator`.
  static void bulk_steal_right(NodeHeader* parent, usize separator, NodeHeader* left, NodeHeader* right,
                               usize count, usize height) {
    const usize old_left_len = left->len;
    const usize old_right_len = right->len;
    if (old_left_len + count > CAPACITY) [[unlikely]]
      detail::check_failed(detail::Check::LeftRoomForSteal);
    if (old_right_len < count) [[unlikely]]
      detail::check_failed(detail::Check::RightHasEnough);
    steal_right_run(keys<K, V>(parent) + separator, keys<K, V>(left), keys<K, V>(right), old_left_len, old_right_len,
                    count);
    steal_right_run(values<K, V>(parent) + separator, values<K, V>(left), values<K, V>(right), old_left_len,
                    old_right_len, count);
    if (height > 0) detail::steal_right_edges(left, old_left_len, right, old_right_len, count, LAYOUT);
    left->len = static_cast<u16>(old_left_len + count);
    right->len = static_cast<u16>(old_right_len - count);
  }
  template <class T>
  static void steal_right_run(T* separator, T* left, T* right, usize old_left_len, usize old_right_len, usize count) {
    slots::relocate(left + old_left_len, separator, 1);
    slots::relocate(left + old_left_len + 1, right, count - 1);
    slots::relocate(separator, right + count - 1, 1);
    slots::shift_left(right, 0, old_right_len, count);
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

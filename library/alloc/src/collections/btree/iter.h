// The ordered map's iterators.
//
// - Iter and IterMut borrow the map and yield its entries in key order as
//   KeyValue references (`auto [key, value] = ...` takes one apart); they
//   must not outlive the map or a change to it.
// - IntoIter owns the entries of a map that was consumed: it moves each
//   entry out in key order and frees each node once it has left it.
//   Destroying it drops the entries it has not yielded and frees every node
//   that is left; when the destructor of a key or value panics, the rest
//   are still dropped and every node freed before the panic goes on.
//
// `next()` returns the next entry or none; each iterator also works in a
// range-for loop.
#pragma once

#include "alloc/src/collections/btree/node.h"
#include "core/src/option/option.h"

#include <type_traits>
#include <utility>

namespace vesk::alloc::collections::btree {

template <class K, class V> struct KeyValue {
  K key;
  V value;
};

namespace detail {

// Range-for over anything with `next()`.
struct IterEnd {};
template <class Iterator> class RangeCursor {
public:
  using Item = decltype(::std::declval<Iterator&>().next());
  explicit RangeCursor(Iterator iterator) : iterator_(::std::move(iterator)), current_(iterator_.next()) {}
  decltype(auto) operator*() { return *current_; }
  RangeCursor& operator++() {
    // Items may hold references, which cannot be assigned: rebuild instead.
    Item next = iterator_.next();
    if (next.is_some()) {
      current_.emplace(::std::move(*next));
    } else {
      current_.reset();
    }
    return *this;
  }
  bool operator!=(IterEnd) const { return current_.is_some(); }

private:
  Iterator iterator_;
  Item current_;
};

} // namespace detail

// Borrowing, in key order. `Mutable` gives the values as `V&`.
template <class K, class V, bool Mutable> class RawIter {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  using ValueRef = ::std::conditional_t<Mutable, V&, const V&>;

public:
  using Item = KeyValue<const K&, ValueRef>;

  RawIter() : front_{nullptr, 0, 0}, remaining_(0) {}
  RawIter(Root root, usize length)
      : front_(root.node == nullptr ? EdgePosition{nullptr, 0, 0} : detail::first_leaf_edge(root.node, root.height, LAYOUT)),
        remaining_(length) {}

  Option<Item> next() {
    if (remaining_ == 0) return None;
    --remaining_;
    NodeHeader* node = front_.node;
    const usize index = front_.index;
    // Within a leaf the next entry is the one after the edge; only at the
    // end of a leaf does the walk climb (out of line).
    if (index < node->len) [[likely]] {
      front_.index = index + 1;
      return Item{keys<K, V>(node)[index], values<K, V>(node)[index]};
    }
    EdgePosition kv = front_;
    detail::next_kv_slow(kv, front_, LAYOUT);
    return Item{keys<K, V>(kv.node)[kv.index], values<K, V>(kv.node)[kv.index]};
  }
  usize len() const { return remaining_; }

  // Range-for walks the entries themselves: the position is the current
  // entry, and stepping within a leaf is one increment and one compare
  // against the leaf's cached length (0 at an entry of an internal node, so
  // that every step from there takes the slower path).
  class Cursor {
  public:
    Item operator*() const { return Item{keys<K, V>(node_)[index_], values<K, V>(node_)[index_]}; }
    Cursor& operator++() {
      if (++index_ < leaf_len_) [[likely]]
        return *this;
      step();
      return *this;
    }
    bool operator!=(detail::IterEnd) const { return node_ != nullptr; }

  private:
    friend class RawIter;
    explicit Cursor(EdgePosition kv) { set(kv); }
    void set(EdgePosition kv) {
      node_ = kv.node;
      index_ = kv.index;
      height_ = kv.height;
      leaf_len_ = kv.node != nullptr && kv.height == 0 ? kv.node->len : 0;
    }
    // `index_` is one past the entry just left. The next entry is mostly in
    // the leaf's parent, and after that in the next leaf; deeper climbs and
    // descents go out of line.
    void step() {
      if (height_ == 0) {
        NodeHeader* parent = node_->parent;
        if (parent != nullptr && node_->index_in_parent < parent->len) {
          set(EdgePosition{parent, 1, node_->index_in_parent});
          return;
        }
      } else if (height_ == 1) {
        NodeHeader* parent = node_;
        const usize child = index_;
        set(EdgePosition{edges(parent, LAYOUT)[child], 0, 0});
        prefetch_ahead(parent, child);
        return;
      }
      set(detail::advance_kv(EdgePosition{node_, height_, index_ - 1}, LAYOUT));
      // A descent ends at the first leaf of a parent.
      if (node_ != nullptr && height_ == 0 && node_->parent != nullptr) prefetch_ahead(node_->parent, 0);
    }
    // A leaf is walked in a few nanoseconds, far less than a load from
    // memory takes: on entering leaf `child` of `parent`, start loading the
    // leaf LEAVES_AHEAD further on, which may be a leaf of the next parent
    // of leaves. That parent is found through the grandparent when it is
    // the grandparent's next child (six steps in seven in a tree built in
    // key order); it was itself loaded when the walk entered the previous
    // parent's first leaf. Without this the walk waits for every leaf and,
    // after each climb of two levels, for each node of the descent.
    //
    // Always inlined: a function that only reads memory and prefetches
    // counts as free of side effects, and a call to one is dropped.
    static constexpr usize LEAVES_AHEAD = 4;
    [[gnu::always_inline]] static void prefetch_ahead(NodeHeader* parent, usize child) {
      const usize len = parent->len;
      const usize ahead = child + LEAVES_AHEAD;
      if (ahead <= len) {
        prefetch(edges(parent, LAYOUT)[ahead], LAYOUT.leaf_size);
        if (child != 0) return;
      }
      NodeHeader* grandparent = parent->parent;
      if (grandparent == nullptr) return;
      const usize next = parent->index_in_parent + 1u;
      if (next > grandparent->len) return;
      NodeHeader** uncles = edges(grandparent, LAYOUT);
      if (child == 0 && next + 1 <= grandparent->len) prefetch(uncles[next + 1], LAYOUT.internal_size);
      if (ahead > len) {
        NodeHeader* following = uncles[next];
        const usize edge = ahead - len - 1;
        if (edge <= following->len) prefetch(edges(following, LAYOUT)[edge], LAYOUT.leaf_size);
      }
    }
    [[gnu::always_inline]] static void prefetch(const NodeHeader* node, usize size) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(node);
      for (usize offset = 0; offset < size && offset < 320; offset += 64) __builtin_prefetch(bytes + offset);
    }
    NodeHeader* node_; // null at the end
    usize index_;
    usize leaf_len_;
    usize height_;
  };

  Cursor begin() const {
    if (remaining_ == 0) return Cursor(EdgePosition{nullptr, 0, 0});
    EdgePosition kv = front_;
    if (kv.index >= kv.node->len) {
      EdgePosition next_leaf;
      detail::next_kv_slow(kv, next_leaf, LAYOUT);
    }
    return Cursor(kv);
  }
  detail::IterEnd end() const { return {}; }

private:
  EdgePosition front_; // always a leaf edge
  usize remaining_;
};

template <class K, class V> using Iter = RawIter<K, V, false>;
template <class K, class V> using IterMut = RawIter<K, V, true>;

// Consuming, in key order.
template <class K, class V> class IntoIter {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<K> && ::std::is_nothrow_destructible_v<V>;

public:
  using Item = KeyValue<K, V>;

  // Takes over the nodes of a tree of `length` entries.
  IntoIter(Root root, usize length)
      : front_(root.node == nullptr ? EdgePosition{nullptr, 0, 0} : detail::first_leaf_edge(root.node, root.height, LAYOUT)),
        remaining_(length) {}
  IntoIter(IntoIter&& other) noexcept : front_(other.front_), remaining_(other.remaining_) {
    other.front_.node = nullptr;
    other.remaining_ = 0;
  }
  IntoIter(const IntoIter&) = delete;
  IntoIter& operator=(const IntoIter&) = delete;
  IntoIter& operator=(IntoIter&&) = delete;

  ~IntoIter() noexcept(NOTHROW_DROP) {
    // Should a destructor panic, the guard's destructor runs during the
    // unwinding and drops and frees whatever is left.
    struct Guard {
      IntoIter* self;
      ~Guard() { self->drop_remaining(); }
    } guard{this};
    drop_remaining();
  }

  Option<Item> next() {
    K* key;
    V* value;
    if (!dying_next(key, value)) return None;
    Option<Item> item(Item{::std::move(*key), ::std::move(*value)});
    key->~K();
    value->~V();
    return item;
  }
  usize len() const { return remaining_; }

  // A range-for takes the remaining entries over; this iterator is left
  // empty.
  detail::RangeCursor<IntoIter> begin() { return detail::RangeCursor<IntoIter>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  // The slots of the next entry, which stay valid until the next call; at
  // the end the nodes still held are freed and false is returned.
  bool dying_next(K*& key, V*& value) {
    if (remaining_ == 0) {
      if (front_.node != nullptr) {
        detail::free_ancestors(front_.node, 0, LAYOUT);
        front_.node = nullptr;
      }
      return false;
    }
    --remaining_;
    NodeHeader* node = front_.node;
    const usize index = front_.index;
    if (index < node->len) [[likely]] {
      front_.index = index + 1;
      key = keys<K, V>(node) + index;
      value = values<K, V>(node) + index;
      return true;
    }
    EdgePosition kv = front_;
    detail::dying_next_kv_slow(kv, front_, LAYOUT);
    key = keys<K, V>(kv.node) + kv.index;
    value = values<K, V>(kv.node) + kv.index;
    return true;
  }

  void drop_remaining() {
    K* key;
    V* value;
    while (dying_next(key, value)) drop_entry(key, value);
  }

  // The value is dropped even when the key's destructor panics.
  static void drop_entry(K* key, V* value) {
    struct ValueGuard {
      V* value;
      ~ValueGuard() noexcept(::std::is_nothrow_destructible_v<V>) { value->~V(); }
    } guard{value};
    key->~K();
  }

  EdgePosition front_;
  usize remaining_;
};

} // namespace vesk::alloc::collections::btree

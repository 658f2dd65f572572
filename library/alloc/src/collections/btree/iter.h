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

#include <new>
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
    current_.~Item();
    ::new (static_cast<void*>(&current_)) Item(iterator_.next());
    return *this;
  }
  bool operator!=(IterEnd) const { return current_.is_some(); }

private:
  Iterator iterator_;
  Item current_;
};

} // namespace detail

namespace detail {

// A leaf is walked in a few nanoseconds, far less than a load from memory
// takes: on entering leaf `child` of `parent`, start loading the leaf
// LEAVES_AHEAD further on, which may be a leaf of the next parent of
// leaves. That parent is found through the grandparent when it is the
// grandparent's next child (six steps in seven in a tree built in key
// order); it was itself loaded when the walk entered the previous parent's
// first leaf. Without this the walk waits for every leaf and, after each
// climb of two levels, for each node of the descent.
//
// Always inlined: a function that only reads memory and prefetches counts
// as free of side effects, and a call to one is dropped.
inline constexpr usize LEAVES_AHEAD = 4;
[[gnu::always_inline]] inline void prefetch_block(const NodeHeader* node, usize size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(node);
  for (usize offset = 0; offset < size && offset < 320; offset += 64) __builtin_prefetch(bytes + offset);
}
[[gnu::always_inline]] inline void prefetch_ahead(NodeHeader* parent, usize child, const NodeLayout& layout) {
  const usize len = parent->len;
  const usize ahead = child + LEAVES_AHEAD;
  if (ahead <= len) {
    prefetch_block(edges(parent, layout)[ahead], layout.leaf_size);
    if (child != 0) return;
  }
  NodeHeader* grandparent = parent->parent;
  if (grandparent == nullptr) return;
  const usize next = parent->index_in_parent + 1u;
  if (next > grandparent->len) return;
  NodeHeader** uncles = edges(grandparent, layout);
  if (child == 0 && next + 1 <= grandparent->len) prefetch_block(uncles[next + 1], layout.internal_size);
  if (ahead > len) {
    NodeHeader* following = uncles[next];
    const usize edge = ahead - len - 1;
    if (edge <= following->len) prefetch_block(edges(following, layout)[edge], layout.leaf_size);
  }
}

// The two ends of a walk, each a leaf edge, and the steps that take the
// entry after the front or before the back. A step assumes there is such
// an entry: the walks keep a count, or compare the two ends, to know.
template <class K, class V> struct LeafEdges {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  EdgePosition front;
  EdgePosition back;

  static LeafEdges whole(Root root) {
    if (root.node == nullptr) return LeafEdges{{nullptr, 0, 0}, {nullptr, 0, 0}};
    return LeafEdges{first_leaf_edge(root.node, root.height, LAYOUT), last_leaf_edge(root.node, root.height, LAYOUT)};
  }
  bool met() const { return front.node == back.node && front.index == back.index; }

  EdgePosition take_front() {
    NodeHeader* node = front.node;
    const usize index = front.index;
    // Within a leaf the next entry is the one after the edge; only at the
    // end of a leaf does the walk climb (out of line).
    if (index < node->len) [[likely]] {
      front.index = index + 1;
      return EdgePosition{node, 0, index};
    }
    EdgePosition kv = front;
    next_kv_slow(kv, front, LAYOUT);
    if (front.node->parent != nullptr) prefetch_ahead(front.node->parent, front.node->index_in_parent, LAYOUT);
    return kv;
  }
  EdgePosition take_back() {
    const usize index = back.index;
    if (index > 0) [[likely]] {
      back.index = index - 1;
      return EdgePosition{back.node, 0, index - 1};
    }
    EdgePosition kv = back;
    prev_kv_slow(kv, back, LAYOUT);
    return kv;
  }
};

} // namespace detail

// Borrowing, in key order, from either end; the two ends meet in the
// middle. `Mutable` gives the values as `V&`. RawIter walks a whole map
// and knows how many entries are left; RawRange walks the entries between
// two leaf edges and stops where its ends meet.
template <class K, class V, bool Mutable, bool Counted> class RawWalk {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  using ValueRef = ::std::conditional_t<Mutable, V&, const V&>;

public:
  using Item = KeyValue<const K&, ValueRef>;

  RawWalk() : ends_{{nullptr, 0, 0}, {nullptr, 0, 0}}, remaining_(0) {}
  RawWalk(Root root, usize length) requires Counted : ends_(detail::LeafEdges<K, V>::whole(root)), remaining_(length) {}
  // The entries between two leaf edges of one tree, `front` not after
  // `back`.
  RawWalk(EdgePosition front, EdgePosition back) requires(!Counted) : ends_{front, back}, remaining_(0) {}

  Option<Item> next() {
    if (done()) return None;
    if constexpr (Counted) --remaining_;
    return item(ends_.take_front());
  }
  Option<Item> next_back() {
    if (done()) return None;
    if constexpr (Counted) --remaining_;
    return item(ends_.take_back());
  }
  usize len() const requires Counted { return remaining_; }
  bool is_empty() const { return done(); }

  // Range-for walks the entries themselves: the position is the current
  // entry, and stepping within a leaf is one increment and one compare
  // against the leaf's cached length (0 at an entry of an internal node, so
  // that every step from there takes the slower path). The walk ends at the
  // back's leaf edge.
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
    friend class RawWalk;
    Cursor(EdgePosition kv, EdgePosition stop) : stop_(stop) { set(kv); }
    void set(EdgePosition kv) {
      node_ = kv.node;
      index_ = kv.index;
      height_ = kv.height;
      leaf_len_ = 0;
      if (kv.node == nullptr || kv.height != 0) return;
      if (kv.node != stop_.node) {
        leaf_len_ = kv.node->len;
      } else if (kv.index < stop_.index) {
        leaf_len_ = stop_.index;
      } else {
        node_ = nullptr;
      }
    }
    // `index_` is one past the entry just left. The next entry is mostly in
    // the leaf's parent, and after that in the next leaf; deeper climbs and
    // descents go out of line.
    void step() {
      if (height_ == 0) {
        if (node_ == stop_.node) {
          node_ = nullptr;
          return;
        }
        NodeHeader* parent = node_->parent;
        if (parent != nullptr && node_->index_in_parent < parent->len) {
          set(EdgePosition{parent, 1, node_->index_in_parent});
          return;
        }
      } else if (height_ == 1) {
        NodeHeader* parent = node_;
        const usize child = index_;
        set(EdgePosition{edges(parent, LAYOUT)[child], 0, 0});
        detail::prefetch_ahead(parent, child, LAYOUT);
        return;
      }
      set(detail::advance_kv(EdgePosition{node_, height_, index_ - 1}, LAYOUT));
      // A descent ends at the first leaf of a parent.
      if (node_ != nullptr && height_ == 0 && node_->parent != nullptr)
        detail::prefetch_ahead(node_->parent, 0, LAYOUT);
    }
    EdgePosition stop_;
    NodeHeader* node_; // null at the end
    usize index_;
    usize leaf_len_;
    usize height_;
  };

  Cursor begin() const {
    if (done()) return Cursor(EdgePosition{nullptr, 0, 0}, ends_.back);
    EdgePosition kv = ends_.front;
    if (kv.index >= kv.node->len) {
      EdgePosition next_leaf;
      detail::next_kv_slow(kv, next_leaf, LAYOUT);
    }
    return Cursor(kv, ends_.back);
  }
  detail::IterEnd end() const { return {}; }

private:
  bool done() const {
    if constexpr (Counted) {
      return remaining_ == 0;
    } else {
      return ends_.front.node == nullptr || ends_.met();
    }
  }
  static Item item(EdgePosition kv) { return Item{keys<K, V>(kv.node)[kv.index], values<K, V>(kv.node)[kv.index]}; }

  detail::LeafEdges<K, V> ends_;
  usize remaining_;
};

template <class K, class V, bool Mutable> using RawIter = RawWalk<K, V, Mutable, true>;
template <class K, class V> using Range = RawWalk<K, V, false, false>;
template <class K, class V> using RangeMut = RawWalk<K, V, true, false>;

template <class K, class V> using Iter = RawIter<K, V, false>;
template <class K, class V> using IterMut = RawIter<K, V, true>;

// Consuming, in key order.
template <class K, class V> class IntoIter {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<K> && ::std::is_nothrow_destructible_v<V>;

public:
  using Item = KeyValue<K, V>;

  // Takes over the nodes of a tree of `length` entries.
  IntoIter(Root root, usize length) : ends_(detail::LeafEdges<K, V>::whole(root)), remaining_(length) {}
  IntoIter(IntoIter&& other) noexcept
      : ends_(other.ends_), remaining_(other.remaining_), back_moved_(other.back_moved_) {
    other.ends_.front.node = nullptr;
    other.ends_.back.node = nullptr;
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
    return take(key, value);
  }
  Option<Item> next_back() {
    K* key;
    V* value;
    if (!dying_next_back(key, value)) return None;
    return take(key, value);
  }
  usize len() const { return remaining_; }

  // A range-for takes the remaining entries over; this iterator is left
  // empty.
  detail::RangeCursor<IntoIter> begin() { return detail::RangeCursor<IntoIter>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  static Option<Item> take(K* key, V* value) {
    Option<Item> item(Item{::std::move(*key), ::std::move(*value)});
    key->~K();
    value->~V();
    return item;
  }

  // Once both ends have met, the nodes still held are the two ends' leaves
  // and their ancestors: each end frees only the nodes it has passed
  // completely, and while an entry is left neither end passes a node that
  // holds the other.
  bool finish() {
    if (ends_.front.node != nullptr) {
      detail::free_two_paths(ends_.front.node, ends_.back.node, LAYOUT);
      ends_.front.node = nullptr;
      ends_.back.node = nullptr;
    }
    return false;
  }

  // The slots of the next entry, which stay valid until the next call; at
  // the end the nodes still held are freed and false is returned.
  bool dying_next(K*& key, V*& value) {
    if (remaining_ == 0) return finish();
    --remaining_;
    EdgePosition& front = ends_.front;
    NodeHeader* node = front.node;
    const usize index = front.index;
    if (index < node->len) [[likely]] {
      front.index = index + 1;
      key = keys<K, V>(node) + index;
      value = values<K, V>(node) + index;
      return true;
    }
    EdgePosition kv = front;
    detail::dying_next_kv_slow(kv, front, LAYOUT);
    // The read-ahead looks at nodes right of the front, which a walk from
    // the back may already have freed.
    if (!back_moved_ && front.node->parent != nullptr)
      detail::prefetch_ahead(front.node->parent, front.node->index_in_parent, LAYOUT);
    key = keys<K, V>(kv.node) + kv.index;
    value = values<K, V>(kv.node) + kv.index;
    return true;
  }
  bool dying_next_back(K*& key, V*& value) {
    if (remaining_ == 0) return finish();
    --remaining_;
    back_moved_ = true;
    EdgePosition& back = ends_.back;
    const usize index = back.index;
    if (index > 0) [[likely]] {
      back.index = index - 1;
      key = keys<K, V>(back.node) + index - 1;
      value = values<K, V>(back.node) + index - 1;
      return true;
    }
    EdgePosition kv = back;
    detail::dying_prev_kv_slow(kv, back, LAYOUT);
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

  detail::LeafEdges<K, V> ends_;
  usize remaining_;
  bool back_moved_ = false;
};

// One side of each entry of a walk: the keys or the values, from either
// end. `Project` takes an item apart.
template <class Walk, class Project> class Projected {
public:
  using Item = decltype(Project{}(::std::declval<typename Walk::Item>()));

  explicit Projected(Walk walk) : walk_(::std::move(walk)) {}
  Option<Item> next() {
    auto item = walk_.next();
    if (item.is_none()) return None;
    return Option<Item>(Project{}(::std::move(*item)));
  }
  Option<Item> next_back() {
    auto item = walk_.next_back();
    if (item.is_none()) return None;
    return Option<Item>(Project{}(::std::move(*item)));
  }
  usize len() const { return walk_.len(); }
  detail::RangeCursor<Projected> begin() { return detail::RangeCursor<Projected>(::std::move(*this)); }
  detail::IterEnd end() const { return {}; }

private:
  Walk walk_;
};

namespace detail {
struct KeyOf {
  template <class Item> decltype(auto) operator()(Item&& item) const {
    if constexpr (::std::is_reference_v<decltype(item.key)>) {
      return static_cast<decltype(item.key)>(item.key);
    } else {
      using Owned = decltype(item.key);
      return Owned(::std::move(item.key));
    }
  }
};
struct ValueOf {
  template <class Item> decltype(auto) operator()(Item&& item) const {
    if constexpr (::std::is_reference_v<decltype(item.value)>) {
      return static_cast<decltype(item.value)>(item.value);
    } else {
      using Owned = decltype(item.value);
      return Owned(::std::move(item.value));
    }
  }
};
} // namespace detail

template <class K, class V> using Keys = Projected<RawIter<K, V, false>, detail::KeyOf>;
template <class K, class V> using Values = Projected<RawIter<K, V, false>, detail::ValueOf>;
template <class K, class V> using ValuesMut = Projected<RawIter<K, V, true>, detail::ValueOf>;
template <class K, class V> using IntoKeys = Projected<IntoIter<K, V>, detail::KeyOf>;
template <class K, class V> using IntoValues = Projected<IntoIter<K, V>, detail::ValueOf>;

} // namespace vesk::alloc::collections::btree

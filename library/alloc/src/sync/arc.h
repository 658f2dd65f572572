// Arc<T> and sync::Weak<T>: a value shared by owners in any threads.
//
// The same block and the same operations as Rc (rc/rc.h: the strong count,
// the weak count, then the value or a view's elements), with the counts
// changed atomically, so owners may be cloned and dropped from several
// threads at once. The value itself is shared read-only; it must be safe to
// read from several threads.
//
// Orderings. Increments are relaxed: a new owner is made from an existing
// one, which already keeps the block alive. Every decrement releases, so
// that an owner's uses of the value happen before its destruction, and the
// owner that takes a count to 0 acquires before it destroys the value or
// frees the block. `get_mut` and `downgrade` agree through the weak count:
// the uniqueness check locks it (1 becomes the largest word) while it reads
// the strong count, and `downgrade` waits while it is locked, so no Weak can
// appear between the two reads.
//
// `clone()`, `downgrade()` and `Weak::upgrade()` panic "Arc counter
// overflow" (alloc::sync::panic_arc_overflow, with the caller's location)
// when a count has passed the largest isize: only leaked owners get there,
// and the check keeps the count from ever wrapping.
//
// Made from a box (`Arc<T>::from(box)`), from a view or a vector, written
// through `get_mut` (a shared slice too) and shown by `{:p}` as Rc is.
//
// Both are move-only; copying is `clone()`. A moved-from or consumed
// handle may only be destroyed or assigned to. A default Weak has no block
// and never upgrades. A value whose destructor may panic makes dropping the
// last strong owner potentially-throwing: the owners' weak reference still
// goes (so Weak handles stop upgrading and free the block), and the panic
// goes on. Debug and Display forward to the value; Debug of a
// Weak is "(Weak)".
#pragma once

#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/rc/counted_block.h"
#include "alloc/src/sync/arc_overflow.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/mem/destroy.h"
#include "core/src/mem/trivially_relocatable.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <compare>
#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VESK_ARC_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_ARC_TSAN 1
#endif
#endif

namespace vesk::alloc::sync {

template <class T> class Weak;

namespace detail {

using rc::detail::Counts;

// The weak count while `get_mut` checks for uniqueness.
inline constexpr usize WEAK_LOCKED = raw_vec::USIZE_MAX;
inline constexpr usize MAX_COUNT = raw_vec::ISIZE_MAX;

// The acquire that pairs with the other owners' releasing decrements of
// `count`, before the value is destroyed or the block freed.
// ThreadSanitizer does not model fences, so it gets an acquiring load of
// the same count, which orders the same way.
inline void acquire_count(const usize* count) {
#ifdef VESK_ARC_TSAN
  (void)__atomic_load_n(count, __ATOMIC_ACQUIRE);
#else
  (void)count;
  __atomic_thread_fence(__ATOMIC_ACQUIRE);
#endif
}

// Drops one weak reference; the last one frees the block.
template <class Block> void drop_weak(Counts* block, usize count) {
  if (__atomic_fetch_sub(&block->weak, 1, __ATOMIC_RELEASE) != 1) return;
  acquire_count(&block->weak);
  Block::free(block, count);
}

} // namespace detail

template <class T> class Arc {
  using Shape = rc::detail::Shape<T>;
  using Extent = typename Shape::Extent;
  static constexpr bool UNSIZED = Shape::UNSIZED;
  // Dropping the last owner lets a panic out of the value's destructor
  // through, after the block's weak reference has gone.
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<typename Shape::Element>;

public:
  using Element = typename Shape::Element;
  using element_type = T;

  // A T built from `args` in a new block.
  template <class... Args>
    requires(!UNSIZED && ::std::is_constructible_v<T, Args && ...>)
  static Arc make(Args&&... args) {
    return Arc(Block::make_value(::std::forward<Args>(args)...), Extent{});
  }
  // A copy of the view's elements in a new block.
  static Arc from(T view)
    requires(UNSIZED && boxed::Cloneable<Element>)
  {
    const usize count = boxed::ViewTraits<T>::len(view);
    return Arc(Block::copy_elements(boxed::ViewTraits<T>::data(view), count), Extent{count});
  }
  // The vector's elements moved into a new block; the vector is left empty
  // and keeps its capacity. For elements that cannot be duplicated.
  static Arc from(vec::Vec<Element>&& items)
    requires(UNSIZED && ::std::same_as<T, Slice<Element>>)
  {
    const usize count = items.len();
    return Arc(Block::move_elements(items), Extent{count});
  }
  // The boxed value moved into a new block, once; the box's block is then
  // freed.
  static Arc from(boxed::Box<T> owner)
    requires(!UNSIZED && ::std::is_move_constructible_v<T>)
  {
    return Arc(Block::make_value(::std::move(*owner)), Extent{});
  }
  // The boxed view's elements moved into a new block (their bytes copied
  // when they may move so); the box's block is then freed.
  static Arc from(boxed::Box<T> owner)
    requires UNSIZED
  {
    const boxed::RawParts<Element> parts = owner.into_raw_parts();
    vec::Vec<Element> items = vec::Vec<Element>::from_raw_parts(parts.ptr, parts.len, parts.len);
    return Arc(Block::move_elements(items), Extent{parts.len});
  }

  Arc(Arc&& other) noexcept : block_(::std::exchange(other.block_, nullptr)), extent_(other.extent_) {}
  Arc& operator=(Arc&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      release();
      block_ = ::std::exchange(other.block_, nullptr);
      extent_ = other.extent_;
    }
    return *this;
  }
  Arc(const Arc&) = delete;
  Arc& operator=(const Arc&) = delete;
  ~Arc() noexcept(NOTHROW_DROP) { release(); }

  // Another strong owner of the same value. Panics "Arc counter overflow"
  // when the strong count has passed the largest isize.
  Arc clone(Location at = Location::caller()) const {
    const usize old = __atomic_fetch_add(&block_->strong, 1, __ATOMIC_RELAXED);
    if (old > detail::MAX_COUNT) [[unlikely]]
      panic_arc_overflow(at);
    return Arc(block_, extent_);
  }
  // A weak reference to the value. Panics "Arc counter overflow" when the
  // weak count has passed the largest isize.
  Weak<T> downgrade(Location at = Location::caller()) const {
    usize current = __atomic_load_n(&block_->weak, __ATOMIC_RELAXED);
    for (;;) {
      if (current == detail::WEAK_LOCKED) {
        // A uniqueness check holds the count for two loads.
        __builtin_ia32_pause();
        current = __atomic_load_n(&block_->weak, __ATOMIC_RELAXED);
        continue;
      }
      if (current > detail::MAX_COUNT) [[unlikely]]
        panic_arc_overflow(at);
      // Acquire pairs with the release that ends a uniqueness check.
      if (__atomic_compare_exchange_n(&block_->weak, &current, current + 1, true, __ATOMIC_ACQUIRE,
                                      __ATOMIC_RELAXED))
        return Weak<T>(block_, extent_);
    }
  }

  typename Shape::Ref get() const { return Shape::view(Block::elements(block_), extent_); }
  // The value's address (a view's first element), which `{:p}` shows.
  const Element* as_ptr() const { return Block::elements(block_); }
  typename Shape::Ref operator*() const { return get(); }
  auto operator->() const {
    if constexpr (UNSIZED) {
      return boxed::ViewArrow<T>{get()};
    } else {
      return static_cast<const T*>(Block::elements(block_));
    }
  }

  // The counts at the time of the call; other threads may change them.
  usize strong_count() const { return __atomic_load_n(&block_->strong, __ATOMIC_ACQUIRE); }
  // The Weak handles, without the reference the strong owners hold.
  usize weak_count() const {
    const usize weak = __atomic_load_n(&block_->weak, __ATOMIC_ACQUIRE);
    // Locked, the count was 1 (no Weak) when the check began.
    return weak == detail::WEAK_LOCKED ? 0 : weak - 1;
  }
  static bool ptr_eq(const Arc& a, const Arc& b) { return a.block_ == b.block_; }

  // The value for writing when this is its only owner, strong or weak.
  Option<T&> get_mut()
    requires(!UNSIZED)
  {
    if (!is_unique()) return None;
    return *Block::elements(block_);
  }
  // A shared slice's elements for writing when this is the block's only
  // owner, strong or weak.
  Option<SliceMut<Element>> get_mut()
    requires(UNSIZED && ::std::same_as<T, Slice<Element>>)
  {
    if (!is_unique()) return None;
    return SliceMut<Element>(Block::elements(block_), extent_.len);
  }
  // The value for writing, made unique first: shared with other strong
  // owners, it is duplicated into a new block for this one; shared with Weak
  // handles only, it moves into a new block and they stop upgrading.
  T& make_mut()
    requires(!UNSIZED && boxed::Cloneable<T>)
  {
    T* value = Block::elements(block_);
    usize one = 1;
    // Acquire: the other owners' writes before their drops are seen.
    if (!__atomic_compare_exchange_n(&block_->strong, &one, 0, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      Arc fresh = make(boxed::detail::duplicate_source(*value));
      *this = ::std::move(fresh);
    } else if (__atomic_load_n(&block_->weak, __ATOMIC_RELAXED) != 1) {
      // The strong count is 0 now, so no Weak upgrades; they keep the old
      // block, whose owners' weak reference goes.
      Arc fresh = make(::std::move(*value));
      detail::Counts* old = ::std::exchange(block_, ::std::exchange(fresh.block_, nullptr));
      const core::mem::OnExit weak([old] { detail::drop_weak<Block>(old, 1); });
      value->~T();
    } else {
      __atomic_store_n(&block_->strong, 1, __ATOMIC_RELEASE);
    }
    return *Block::elements(block_);
  }
  // The value when this is its only strong owner (this Arc is then empty);
  // otherwise this Arc back.
  Result<T, Arc> try_unwrap()
    requires(!UNSIZED)
  {
    usize one = 1;
    if (!__atomic_compare_exchange_n(&block_->strong, &one, 0, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
      return Err(::std::move(*this));
    detail::acquire_count(&block_->strong);
    return Ok(take_last());
  }
  // The value when this was its last strong owner; none otherwise. This Arc
  // is empty afterwards either way. Of several owners calling it at once,
  // exactly one gets the value.
  Option<T> into_inner()
    requires(!UNSIZED)
  {
    if (__atomic_fetch_sub(&block_->strong, 1, __ATOMIC_RELEASE) != 1) {
      block_ = nullptr;
      return None;
    }
    detail::acquire_count(&block_->strong);
    return Option<T>(take_last());
  }

  friend bool operator==(const Arc& a, const Arc& b)
    requires requires(typename Shape::Ref x, typename Shape::Ref y) {
      { x == y } -> ::std::convertible_to<bool>;
    }
  {
    return a.get() == b.get();
  }
  friend auto operator<=>(const Arc& a, const Arc& b)
    requires(!UNSIZED && ::std::three_way_comparable<T>)
  {
    return a.get() <=> b.get();
  }

private:
  friend class Weak<T>;
  using Block = rc::detail::Block<Element>;

  Arc(detail::Counts* block, Extent extent) : block_(block), extent_(extent) {}
  bool is_unique() const {
    usize one = 1;
    // Acquire pairs with the release of Weak handles that went.
    if (!__atomic_compare_exchange_n(&block_->weak, &one, detail::WEAK_LOCKED, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED))
      return false;
    const bool unique = __atomic_load_n(&block_->strong, __ATOMIC_ACQUIRE) == 1;
    __atomic_store_n(&block_->weak, 1, __ATOMIC_RELEASE);
    return unique;
  }
  // The value moved out of a block whose strong count this owner took to 0
  // (after the acquire); the owners' weak reference goes.
  T take_last() {
    detail::Counts* block = ::std::exchange(block_, nullptr);
    T* value = Block::elements(block);
    struct Release {
      detail::Counts* block;
      T* value;
      ~Release() noexcept(NOTHROW_DROP) {
        const core::mem::OnExit weak([block = block] { detail::drop_weak<Block>(block, 1); });
        value->~T();
      }
    } release{block, value};
    return T(::std::move(*value));
  }
  void release() noexcept(NOTHROW_DROP) {
    detail::Counts* block = ::std::exchange(block_, nullptr);
    if (block == nullptr) return;
    if (__atomic_fetch_sub(&block->strong, 1, __ATOMIC_RELEASE) != 1) return;
    detail::acquire_count(&block->strong);
    // The owners' weak reference goes even when a destructor panics.
    const usize count = extent_.count();
    const core::mem::OnExit weak([block, count] { detail::drop_weak<Block>(block, count); });
    boxed::detail::destroy_elements(Block::elements(block), count);
  }

  detail::Counts* block_; // null once moved from
  [[no_unique_address]] Extent extent_;
};

template <class T> class Weak {
  using Shape = rc::detail::Shape<T>;
  using Extent = typename Shape::Extent;
  using Block = rc::detail::Block<typename Shape::Element>;

public:
  // A Weak without a value: it never upgrades.
  Weak() : block_(nullptr), extent_{} {}
  Weak(Weak&& other) noexcept : block_(::std::exchange(other.block_, nullptr)), extent_(other.extent_) {}
  Weak& operator=(Weak&& other) noexcept {
    if (this != &other) {
      release();
      block_ = ::std::exchange(other.block_, nullptr);
      extent_ = other.extent_;
    }
    return *this;
  }
  Weak(const Weak&) = delete;
  Weak& operator=(const Weak&) = delete;
  ~Weak() { release(); }

  // Panics "Arc counter overflow" when the weak count has passed the
  // largest isize.
  Weak clone(Location at = Location::caller()) const {
    if (block_ != nullptr) {
      const usize old = __atomic_fetch_add(&block_->weak, 1, __ATOMIC_RELAXED);
      if (old > detail::MAX_COUNT) [[unlikely]]
        panic_arc_overflow(at);
    }
    return Weak(block_, extent_);
  }
  // A new strong owner while the value lives; none once it is gone. Panics
  // "Arc counter overflow" when the strong count has passed the largest
  // isize.
  Option<Arc<T>> upgrade(Location at = Location::caller()) const {
    if (block_ == nullptr) return None;
    usize current = __atomic_load_n(&block_->strong, __ATOMIC_RELAXED);
    do {
      if (current == 0) return None;
      if (current > detail::MAX_COUNT) [[unlikely]]
        panic_arc_overflow(at);
      // Never from 0: once the value is gone it stays gone.
    } while (!__atomic_compare_exchange_n(&block_->strong, &current, current + 1, true, __ATOMIC_ACQUIRE,
                                          __ATOMIC_RELAXED));
    return Arc<T>(block_, extent_);
  }
  usize strong_count() const { return block_ == nullptr ? 0 : __atomic_load_n(&block_->strong, __ATOMIC_ACQUIRE); }
  // The Weak handles; 0 once the value is gone (or without a block).
  usize weak_count() const {
    if (block_ == nullptr) return 0;
    const usize weak = __atomic_load_n(&block_->weak, __ATOMIC_ACQUIRE);
    if (__atomic_load_n(&block_->strong, __ATOMIC_RELAXED) == 0) return 0;
    return weak - 1;
  }
  static bool ptr_eq(const Weak& a, const Weak& b) { return a.block_ == b.block_; }

private:
  friend class Arc<T>;
  Weak(detail::Counts* block, Extent extent) : block_(block), extent_(extent) {}
  void release() {
    detail::Counts* block = ::std::exchange(block_, nullptr);
    if (block != nullptr) detail::drop_weak<Block>(block, extent_.count());
  }

  detail::Counts* block_; // null without a block or once moved from
  [[no_unique_address]] Extent extent_;
};

} // namespace vesk::alloc::sync

#undef VESK_ARC_TSAN

namespace vesk::core::mem {
template <class T> struct IsTriviallyRelocatable<alloc::sync::Arc<T>> : ::std::true_type {};
template <class T> struct IsTriviallyRelocatable<alloc::sync::Weak<T>> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk::core::fmt {

template <class T> struct Debug<alloc::sync::Arc<T>> {
  static Result fmt(const alloc::sync::Arc<T>& shared, Formatter& f)
    requires Implements<Debug, T>
  {
    return Debug<T>::fmt(shared.get(), f);
  }
};
template <class T> struct Display<alloc::sync::Arc<T>> {
  static Result fmt(const alloc::sync::Arc<T>& shared, Formatter& f)
    requires Implements<Display, T>
  {
    return Display<T>::fmt(shared.get(), f);
  }
};
// `{:p}`: the address of the value (a view's first element).
template <class T> struct Pointer<alloc::sync::Arc<T>> {
  static Result fmt(const alloc::sync::Arc<T>& shared, Formatter& f) {
    return f.pointer_fmt_inner(reinterpret_cast<usize>(shared.as_ptr()));
  }
};
template <class T> struct Debug<alloc::sync::Weak<T>> {
  static Result fmt(const alloc::sync::Weak<T>&, Formatter& f) { return f.write_str("(Weak)"); }
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::sync::Arc;
} // namespace vesk

// CountedPtr<T, Counting> and CountedWeak<T, Counting>: a value shared by
// several owners, and a handle that keeps its block but not the value. Rc
// and Arc (rc/rc.h, sync/arc.h) are this one template over two counting
// policies: plain counts for one thread (rc/plain_counting.h), atomic ones
// with the release/acquire rules for any threads (sync/atomic_counting.h).
// Users name Rc, Arc and their Weaks; the contracts are in those headers.
//
// `make(args...)` allocates one block (rc/counted_block.h: the two counts,
// then the value) and constructs the value in it. `clone()` makes another
// strong owner; the value is destroyed once, when the last strong owner
// goes, and the block is freed once, when the last Weak goes too. A Weak
// (`downgrade()`) upgrades to a new strong owner while the value lives, and
// never afterwards. Both are move-only. A moved-from handle, or one that a
// consuming operation (`try_unwrap`, `into_inner`) emptied, may only be
// destroyed or assigned to. A default Weak has no block and never upgrades.
//
// Shared views: for a view type (boxed/unsized_view.h: Str, Slice<T>,
// CStr, Wtf8) the block holds the view's elements after the counts and the
// handles give out the view; the value operations (`make_mut`,
// `try_unwrap`, `into_inner`) are for single values only, and `get_mut` of
// a shared slice gives its elements for writing to the block's only owner.
//
// A value whose destructor may panic makes dropping the last strong owner
// potentially-throwing: the owners' weak reference still goes (so Weak
// handles stop upgrading and free the block), and the panic goes on.
#pragma once

#include "alloc/src/boxed/box.h"
#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/rc/counted_block.h"
#include "alloc/src/vec/vec.h"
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
#include <type_traits>
#include <utility>

namespace vesk::alloc::rc::detail {

template <class T, class Counting> class CountedWeak;

template <class T, class Counting> class CountedPtr {
  using Shape = detail::Shape<T>;
  using Extent = typename Shape::Extent;
  using Counts = typename Counting::Counts;
  static constexpr bool UNSIZED = Shape::UNSIZED;
  // Dropping the last owner lets a panic out of the value's destructor
  // through, after the block's weak reference has gone.
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<typename Shape::Element>;

public:
  using Element = typename Shape::Element;
  using element_type = T;

  // A T built from `args` in a new block.
  template <class... Args>
  requires(!UNSIZED && ::std::is_constructible_v<T, Args&&...>) static CountedPtr make(Args&&... args) {
    return CountedPtr(Block::make_value(::std::forward<Args>(args)...), Extent{});
  }
  // A copy of the view's elements in a new block.
  static CountedPtr from(T view) requires(UNSIZED&& boxed::Cloneable<Element>) {
    const usize count = boxed::ViewTraits<T>::len(view);
    return CountedPtr(Block::copy_elements(boxed::ViewTraits<T>::data(view), count), Extent{count});
  }
  // The vector's elements moved into a new block; the vector is left empty
  // and keeps its capacity. For elements that cannot be duplicated.
  static CountedPtr from(vec::Vec<Element>&& items) requires(UNSIZED&& ::std::same_as<T, Slice<Element>>) {
    const usize count = items.len();
    return CountedPtr(Block::move_elements(items), Extent{count});
  }
  // The boxed value moved into a new block, once; the box's block is then
  // freed.
  static CountedPtr from(boxed::Box<T> owner) requires(!UNSIZED && ::std::is_move_constructible_v<T>) {
    return CountedPtr(Block::make_value(::std::move(*owner)), Extent{});
  }
  // The boxed view's elements moved into a new block (their bytes copied
  // when they may move so); the box's block is then freed.
  static CountedPtr from(boxed::Box<T> owner) requires UNSIZED {
    const boxed::RawParts<Element> parts = owner.into_raw_parts();
    vec::Vec<Element> items = vec::Vec<Element>::from_raw_parts(parts.ptr, parts.len, parts.len);
    return CountedPtr(Block::move_elements(items), Extent{parts.len});
  }

  CountedPtr(CountedPtr&& other) noexcept : block_(::std::exchange(other.block_, nullptr)), extent_(other.extent_) {}
  CountedPtr& operator=(CountedPtr&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      release();
      block_ = ::std::exchange(other.block_, nullptr);
      extent_ = other.extent_;
    }
    return *this;
  }
  CountedPtr(const CountedPtr&) = delete;
  CountedPtr& operator=(const CountedPtr&) = delete;
  ~CountedPtr() noexcept(NOTHROW_DROP) { release(); }

  // Another strong owner of the same value.
  CountedPtr clone(Location at = Location::caller()) const {
    Counting::add_strong(block_, at);
    return CountedPtr(block_, extent_);
  }
  // A weak reference to the value.
  CountedWeak<T, Counting> downgrade(Location at = Location::caller()) const {
    Counting::downgrade(block_, at);
    return CountedWeak<T, Counting>(block_, extent_);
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

  usize strong_count() const { return Counting::strong_count(block_); }
  // The Weak handles, without the reference the strong owners hold.
  usize weak_count() const { return Counting::weak_count(block_); }
  // Whether the two share one block.
  static bool ptr_eq(const CountedPtr& a, const CountedPtr& b) { return a.block_ == b.block_; }

  // The value for writing when this is its only owner, strong or weak.
  Option<T&> get_mut() requires(!UNSIZED) {
    if (!Counting::is_unique(block_)) return None;
    return *Block::elements(block_);
  }
  // A shared slice's elements for writing when this is the block's only
  // owner, strong or weak.
  Option<SliceMut<Element>> get_mut() requires(UNSIZED&& ::std::same_as<T, Slice<Element>>) {
    if (!Counting::is_unique(block_)) return None;
    return SliceMut<Element>(Block::elements(block_), extent_.len);
  }
  // The value for writing, made unique first: shared with other strong
  // owners, it is duplicated into a new block for this one; shared with Weak
  // handles only, it moves into a new block and they stop upgrading.
  T& make_mut() requires(!UNSIZED && boxed::Cloneable<T>) {
    T* value = Block::elements(block_);
    if (!Counting::claim_only_strong(block_)) {
      CountedPtr fresh = make(boxed::detail::duplicate_source(*value));
      *this = ::std::move(fresh);
    } else if (Counting::has_weak_handles(block_)) {
      // Until the value has moved, this is still its owner: a move (or an
      // allocation) that panics puts the strong count back, so the handle
      // drops the value as usual.
      struct Restore {
        Counts* block;
        ~Restore() {
          if (block != nullptr) Counting::restore_only_strong(block);
        }
      } restore{block_};
      CountedPtr fresh = make(::std::move(*value));
      restore.block = nullptr;
      // The strong count is 0 now, so no Weak upgrades; they keep the old
      // block, whose owners' weak reference goes.
      Counts* old = ::std::exchange(block_, ::std::exchange(fresh.block_, nullptr));
      const core::mem::OnExit weak([old] { drop_weak(old, 1); });
      value->~T();
    } else {
      Counting::restore_only_strong(block_);
    }
    return *Block::elements(block_);
  }
  // The value when this is its only strong owner (this handle is then
  // empty); otherwise this handle back.
  Result<T, CountedPtr> try_unwrap() requires(!UNSIZED) {
    if (!Counting::claim_only_strong(block_)) return Err(::std::move(*this));
    return Ok(take_last());
  }
  // The value when this was its last strong owner; none otherwise. This
  // handle is empty afterwards either way. Of several owners calling it at
  // once, exactly one gets the value.
  Option<T> into_inner() requires(!UNSIZED) {
    if (!Counting::drop_strong(block_)) {
      block_ = nullptr;
      return None;
    }
    return Option<T>(take_last());
  }

  friend bool operator==(const CountedPtr& a, const CountedPtr& b) requires
      requires(typename Shape::Ref x, typename Shape::Ref y) {
    { x == y } -> ::std::convertible_to<bool>;
  }
  { return a.get() == b.get(); }
  friend auto operator<=>(const CountedPtr& a,
                          const CountedPtr& b) requires(!UNSIZED && ::std::three_way_comparable<T>) {
    return a.get() <=> b.get();
  }

private:
  friend class CountedWeak<T, Counting>;
  using Block = detail::Block<Element, Counts>;

  CountedPtr(Counts* block, Extent extent) : block_(block), extent_(extent) {}
  // The value moved out of a block whose strong count this owner took to 0;
  // the owners' weak reference goes.
  T take_last() {
    Counts* block = ::std::exchange(block_, nullptr);
    T* value = Block::elements(block);
    struct Release {
      Counts* block;
      T* value;
      ~Release() noexcept(NOTHROW_DROP) {
        const core::mem::OnExit weak([block = block] { drop_weak(block, 1); });
        value->~T();
      }
    } release{block, value};
    return T(::std::move(*value));
  }
  void release() noexcept(NOTHROW_DROP) {
    Counts* block = ::std::exchange(block_, nullptr);
    if (block == nullptr || !Counting::drop_strong(block)) return;
    // The value may hold Weak handles to its own block: they go while it is
    // destroyed, and the owners' reference is the last to go, even when a
    // destructor panics.
    const usize count = extent_.count();
    const core::mem::OnExit weak([block, count] { drop_weak(block, count); });
    boxed::detail::destroy_elements(Block::elements(block), count);
  }
  // One weak reference goes; the last one frees the block.
  static void drop_weak(Counts* block, usize count) {
    if (Counting::drop_weak(block)) Block::free(block, count);
  }

  Counts* block_; // null once moved from
  [[no_unique_address]] Extent extent_;
};

template <class T, class Counting> class CountedWeak {
  using Shape = detail::Shape<T>;
  using Extent = typename Shape::Extent;
  using Counts = typename Counting::Counts;
  using Block = detail::Block<typename Shape::Element, Counts>;

public:
  // A Weak without a value: it never upgrades.
  CountedWeak() : block_(nullptr), extent_{} {}
  CountedWeak(CountedWeak&& other) noexcept : block_(::std::exchange(other.block_, nullptr)), extent_(other.extent_) {}
  CountedWeak& operator=(CountedWeak&& other) noexcept {
    if (this != &other) {
      release();
      block_ = ::std::exchange(other.block_, nullptr);
      extent_ = other.extent_;
    }
    return *this;
  }
  CountedWeak(const CountedWeak&) = delete;
  CountedWeak& operator=(const CountedWeak&) = delete;
  ~CountedWeak() { release(); }

  CountedWeak clone(Location at = Location::caller()) const {
    if (block_ != nullptr) Counting::add_weak(block_, at);
    return CountedWeak(block_, extent_);
  }
  // A new strong owner while the value lives; none once it is gone.
  Option<CountedPtr<T, Counting>> upgrade(Location at = Location::caller()) const {
    if (block_ == nullptr || !Counting::upgrade(block_, at)) return None;
    return CountedPtr<T, Counting>(block_, extent_);
  }
  usize strong_count() const { return block_ == nullptr ? 0 : Counting::strong_count(block_); }
  // The Weak handles; 0 once the value is gone (or without a block).
  usize weak_count() const { return block_ == nullptr ? 0 : Counting::weak_count_from_weak(block_); }
  static bool ptr_eq(const CountedWeak& a, const CountedWeak& b) { return a.block_ == b.block_; }

private:
  friend class CountedPtr<T, Counting>;
  CountedWeak(Counts* block, Extent extent) : block_(block), extent_(extent) {}
  void release() {
    Counts* block = ::std::exchange(block_, nullptr);
    if (block != nullptr && Counting::drop_weak(block)) Block::free(block, extent_.count());
  }

  Counts* block_; // null without a block or once moved from
  [[no_unique_address]] Extent extent_;
};

} // namespace vesk::alloc::rc::detail

namespace vesk::core::mem {
template <class T, class C> struct IsTriviallyRelocatable<alloc::rc::detail::CountedPtr<T, C>> : ::std::true_type {};
template <class T, class C> struct IsTriviallyRelocatable<alloc::rc::detail::CountedWeak<T, C>> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk::core::fmt {

template <class T, class C> struct Debug<alloc::rc::detail::CountedPtr<T, C>> {
  static Result fmt(const alloc::rc::detail::CountedPtr<T, C>& shared, Formatter& f) requires Implements<Debug, T> {
    return Debug<T>::fmt(shared.get(), f);
  }
};
template <class T, class C> struct Display<alloc::rc::detail::CountedPtr<T, C>> {
  static Result fmt(const alloc::rc::detail::CountedPtr<T, C>& shared, Formatter& f) requires Implements<Display, T> {
    return Display<T>::fmt(shared.get(), f);
  }
};
// `{:p}`: the address of the value (a view's first element).
template <class T, class C> struct Pointer<alloc::rc::detail::CountedPtr<T, C>> {
  static Result fmt(const alloc::rc::detail::CountedPtr<T, C>& shared, Formatter& f) {
    return f.pointer_fmt_inner(reinterpret_cast<usize>(shared.as_ptr()));
  }
};
template <class T, class C> struct Debug<alloc::rc::detail::CountedWeak<T, C>> {
  static Result fmt(const alloc::rc::detail::CountedWeak<T, C>&, Formatter& f) { return f.write_str("(Weak)"); }
};

} // namespace vesk::core::fmt

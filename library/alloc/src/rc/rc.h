// Rc<T> and rc::Weak<T>: a value shared by several owners of one thread.
//
// `Rc<T>::make(args...)` allocates one block (rc/counted_block.h: the
// strong count, the weak count, then the value) and constructs the value in
// it. `clone()` makes another strong owner; the value is destroyed once,
// when the last strong owner goes, and the block is freed once, when the
// last Weak goes too. A Weak (`downgrade()`) keeps the block but not the
// value: `upgrade()` gives a new strong owner while the value lives, and
// none afterwards. The counts are plain integers: neither type may be used
// by two threads (Arc is the shared form, sync/arc.h).
//
// Both are move-only; copying is `clone()`. A moved-from handle may only be
// destroyed or assigned to; so may one that a consuming operation
// (`try_unwrap`, `into_inner`) emptied. A default Weak has no block and
// never upgrades.
//
// Shared views. When the argument is a view type (boxed/unsized_view.h:
// Str, Slice<T>, CStr, Wtf8), the block holds a copy of the view's
// elements after the counts: `Rc<Str>::from(text)` (a String, CString or
// Vec converts to its view, so these copy too); `Rc<Slice<T>>::from` of a
// vector given as an rvalue moves its elements instead. Such an Rc gives
// out the view; the value operations (`make_mut`, `try_unwrap`,
// `into_inner`) are for single values only, and `get_mut` of a shared slice
// gives its elements for writing (a SliceMut) to the block's only owner.
//
// `Rc<T>::from(box)` moves a boxed value (or a boxed view's elements) into a
// new block, once, and frees the box's block. `{:p}` shows the value's
// address (`as_ptr`), the same for every owner of one block.
//
// The counts are not checked for wrapping, unlike Arc's: one thread would
// need 2^64 clones to get there.
//
// A value whose destructor may panic makes dropping the last strong owner
// potentially-throwing: the owners' weak reference still goes (so Weak
// handles stop upgrading and free the block), and the panic goes on.
//
// Debug and Display forward to the value; Debug of a Weak is "(Weak)".
#pragma once

#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/rc/counted_block.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/mem/destroy.h"
#include "core/src/mem/trivially_relocatable.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <compare>
#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::rc {

template <class T> class Weak;

template <class T> class Rc {
  using Shape = detail::Shape<T>;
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
  static Rc make(Args&&... args) {
    return Rc(Block::make_value(::std::forward<Args>(args)...), Extent{});
  }
  // A copy of the view's elements in a new block.
  static Rc from(T view)
    requires(UNSIZED && boxed::Cloneable<Element>)
  {
    const usize count = boxed::ViewTraits<T>::len(view);
    return Rc(Block::copy_elements(boxed::ViewTraits<T>::data(view), count), Extent{count});
  }
  // The vector's elements moved into a new block; the vector is left empty
  // and keeps its capacity. For elements that cannot be duplicated.
  static Rc from(vec::Vec<Element>&& items)
    requires(UNSIZED && ::std::same_as<T, Slice<Element>>)
  {
    const usize count = items.len();
    return Rc(Block::move_elements(items), Extent{count});
  }
  // The boxed value moved into a new block, once; the box's block is then
  // freed.
  static Rc from(boxed::Box<T> owner)
    requires(!UNSIZED && ::std::is_move_constructible_v<T>)
  {
    return Rc(Block::make_value(::std::move(*owner)), Extent{});
  }
  // The boxed view's elements moved into a new block (their bytes copied
  // when they may move so); the box's block is then freed.
  static Rc from(boxed::Box<T> owner)
    requires UNSIZED
  {
    const boxed::RawParts<Element> parts = owner.into_raw_parts();
    vec::Vec<Element> items = vec::Vec<Element>::from_raw_parts(parts.ptr, parts.len, parts.len);
    return Rc(Block::move_elements(items), Extent{parts.len});
  }

  Rc(Rc&& other) noexcept : block_(::std::exchange(other.block_, nullptr)), extent_(other.extent_) {}
  Rc& operator=(Rc&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      release();
      block_ = ::std::exchange(other.block_, nullptr);
      extent_ = other.extent_;
    }
    return *this;
  }
  Rc(const Rc&) = delete;
  Rc& operator=(const Rc&) = delete;
  ~Rc() noexcept(NOTHROW_DROP) { release(); }

  // Another strong owner of the same value.
  Rc clone() const {
    ++block_->strong;
    return Rc(block_, extent_);
  }
  // A weak reference to the value.
  Weak<T> downgrade() const {
    ++block_->weak;
    return Weak<T>(block_, extent_);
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

  usize strong_count() const { return block_->strong; }
  // The Weak handles, without the reference the strong owners hold.
  usize weak_count() const { return block_->weak - 1; }
  // Whether the two share one block.
  static bool ptr_eq(const Rc& a, const Rc& b) { return a.block_ == b.block_; }

  // The value for writing when this is its only owner, strong or weak.
  Option<T&> get_mut()
    requires(!UNSIZED)
  {
    if (block_->strong != 1 || block_->weak != 1) return None;
    return *Block::elements(block_);
  }
  // A shared slice's elements for writing when this is the block's only
  // owner, strong or weak.
  Option<SliceMut<Element>> get_mut()
    requires(UNSIZED && ::std::same_as<T, Slice<Element>>)
  {
    if (block_->strong != 1 || block_->weak != 1) return None;
    return SliceMut<Element>(Block::elements(block_), extent_.len);
  }
  // The value for writing, made unique first: shared with other strong
  // owners, it is duplicated into a new block for this one; shared with Weak
  // handles only, it moves into a new block and they stop upgrading.
  T& make_mut()
    requires(!UNSIZED && boxed::Cloneable<T>)
  {
    T* value = Block::elements(block_);
    if (block_->strong != 1) {
      Rc fresh = make(boxed::detail::duplicate_source(*value));
      *this = ::std::move(fresh);
    } else if (block_->weak != 1) {
      Rc fresh = make(::std::move(*value));
      detail::Counts* old = ::std::exchange(block_, ::std::exchange(fresh.block_, nullptr));
      old->strong = 0;
      // The owners' weak reference goes; Weak handles remain, so the old
      // block stays.
      const core::mem::OnExit weak([old] { --old->weak; });
      value->~T();
    }
    return *Block::elements(block_);
  }
  // The value when this is its only strong owner (this Rc is then empty);
  // otherwise this Rc back.
  Result<T, Rc> try_unwrap()
    requires(!UNSIZED)
  {
    if (block_->strong != 1) return Err(::std::move(*this));
    return Ok(take_last());
  }
  // The value when this was its last strong owner; none otherwise. This Rc
  // is empty afterwards either way.
  Option<T> into_inner()
    requires(!UNSIZED)
  {
    if (block_->strong != 1) {
      release();
      return None;
    }
    return Option<T>(take_last());
  }

  friend bool operator==(const Rc& a, const Rc& b)
    requires requires(typename Shape::Ref x, typename Shape::Ref y) {
      { x == y } -> ::std::convertible_to<bool>;
    }
  {
    return a.get() == b.get();
  }
  friend auto operator<=>(const Rc& a, const Rc& b)
    requires(!UNSIZED && ::std::three_way_comparable<T>)
  {
    return a.get() <=> b.get();
  }

private:
  friend class Weak<T>;
  using Block = detail::Block<Element>;

  Rc(detail::Counts* block, Extent extent) : block_(block), extent_(extent) {}
  // The value moved out of a block whose only strong owner this is; the
  // strong count drops to 0 and the owners' weak reference goes.
  T take_last() {
    detail::Counts* block = ::std::exchange(block_, nullptr);
    T* value = Block::elements(block);
    struct Release {
      detail::Counts* block;
      T* value;
      ~Release() noexcept(NOTHROW_DROP) {
        block->strong = 0;
        const core::mem::OnExit weak([block = block] { drop_weak(block, 1); });
        value->~T();
      }
    } release{block, value};
    return T(::std::move(*value));
  }
  void release() noexcept(NOTHROW_DROP) {
    detail::Counts* block = ::std::exchange(block_, nullptr);
    if (block == nullptr || --block->strong != 0) return;
    // The value may hold Weak handles to its own block: they go while it is
    // destroyed, and the owners' reference is the last to go, even when a
    // destructor panics.
    const usize count = extent_.count();
    const core::mem::OnExit weak([block, count] { drop_weak(block, count); });
    boxed::detail::destroy_elements(Block::elements(block), count);
  }
  // The owners' weak reference goes; the last reference frees the block.
  static void drop_weak(detail::Counts* block, usize count) {
    if (--block->weak == 0) Block::free(block, count);
  }

  detail::Counts* block_; // null once moved from
  [[no_unique_address]] Extent extent_;
};

template <class T> class Weak {
  using Shape = detail::Shape<T>;
  using Extent = typename Shape::Extent;
  using Block = detail::Block<typename Shape::Element>;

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

  Weak clone() const {
    if (block_ != nullptr) ++block_->weak;
    return Weak(block_, extent_);
  }
  // A new strong owner while the value lives; none once it is gone.
  Option<Rc<T>> upgrade() const {
    if (block_ == nullptr || block_->strong == 0) return None;
    ++block_->strong;
    return Rc<T>(block_, extent_);
  }
  usize strong_count() const { return block_ == nullptr ? 0 : block_->strong; }
  // The Weak handles; 0 once the value is gone (or without a block).
  usize weak_count() const {
    if (block_ == nullptr || block_->strong == 0) return 0;
    return block_->weak - 1;
  }
  static bool ptr_eq(const Weak& a, const Weak& b) { return a.block_ == b.block_; }

private:
  friend class Rc<T>;
  Weak(detail::Counts* block, Extent extent) : block_(block), extent_(extent) {}
  void release() {
    detail::Counts* block = ::std::exchange(block_, nullptr);
    if (block != nullptr && --block->weak == 0) Block::free(block, extent_.count());
  }

  detail::Counts* block_; // null without a block or once moved from
  [[no_unique_address]] Extent extent_;
};

} // namespace vesk::alloc::rc

namespace vesk::core::mem {
template <class T> struct IsTriviallyRelocatable<alloc::rc::Rc<T>> : ::std::true_type {};
template <class T> struct IsTriviallyRelocatable<alloc::rc::Weak<T>> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk::core::fmt {

template <class T> struct Debug<alloc::rc::Rc<T>> {
  static Result fmt(const alloc::rc::Rc<T>& shared, Formatter& f)
    requires Implements<Debug, T>
  {
    return Debug<T>::fmt(shared.get(), f);
  }
};
template <class T> struct Display<alloc::rc::Rc<T>> {
  static Result fmt(const alloc::rc::Rc<T>& shared, Formatter& f)
    requires Implements<Display, T>
  {
    return Display<T>::fmt(shared.get(), f);
  }
};
// `{:p}`: the address of the value (a view's first element).
template <class T> struct Pointer<alloc::rc::Rc<T>> {
  static Result fmt(const alloc::rc::Rc<T>& shared, Formatter& f) {
    return f.pointer_fmt_inner(reinterpret_cast<usize>(shared.as_ptr()));
  }
};
template <class T> struct Debug<alloc::rc::Weak<T>> {
  static Result fmt(const alloc::rc::Weak<T>&, Formatter& f) { return f.write_str("(Weak)"); }
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::rc::Rc;
} // namespace vesk

// Box<T>: one value on the heap, owned by one handle.
//
// `Box<T>::make(args...)` allocates a block of T's size and alignment through
// the library allocator and constructs the value in it; an allocation
// failure goes to the allocation-failure handler and does not return. An
// empty class takes no block: its value stands in a static slot of its
// alignment, and nothing is freed for it. Destroying the box destroys the
// value and frees the block.
//
// A Box is move-only; `clone()` duplicates the value when T can be
// duplicated (copy constructor or `clone()`). A moved-from Box may only be
// destroyed or assigned to; the consuming operations (`into_inner`,
// `into_raw`, `leak`) leave it so.
//
// Boxed views. When the argument is a borrowed view type (unsized_view.h:
// Str, Slice<T>, CStr, Wtf8), Box<V> owns the view's contents instead: a
// block of exactly its element count (no spare capacity; no block for an
// empty run), the pointer and the count. It gives out the view (`get`,
// `*`, `->`), copies one (`from`), and converts without copying to and from
// the growable forms: Vec::into_boxed_slice and Box<Slice<T>>::into_vec,
// String::into_boxed_str and Box<Str>::into_string,
// CString::into_boxed_c_str and Box<CStr>::into_c_string,
// Wtf8Buf::into_box and Wtf8Buf::from_box.
//
// A value (or element) whose destructor may panic makes the box's
// destruction potentially-throwing: the value is destroyed, the block freed
// and the panic goes on. As for Vec, a class holding a Box of itself states
// its destructor's exception specification.
//
// Debug and Display forward to the value (or the view); == compares values;
// `{:p}` shows the value's address (a view's first element).
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/alloc/layout.h"
#include "alloc/src/boxed/unsized_view.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/mem/destroy.h"
#include "core/src/mem/trivially_relocatable.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

#include <compare>
#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::boxed {

namespace detail {
// Where the value of an empty class stands: it takes no heap block.
template <usize Align> struct alignas(Align) ZeroSizedSlot { u8 byte; };
template <usize Align> inline ZeroSizedSlot<Align> ZERO_SIZED_SLOT{};

// The block of `layout` (of a non-zero size), or the allocation-failure
// handler.
inline u8* allocate(Layout layout) {
  u8* block = alloc::alloc(layout);
  if (block == nullptr) [[unlikely]]
    alloc::handle_alloc_error(layout);
  return block;
}

// Frees a block made for a value unless disarmed: a constructor that
// panics leaves no block behind.
struct FreeOnUnwind {
  u8* block;
  Layout layout;
  ~FreeOnUnwind() {
    if (block != nullptr) alloc::dealloc(block, layout);
  }
};
} // namespace detail

// A pointer and count that a boxed view gave up.
template <class E> struct RawParts {
  E* ptr;
  usize len;
};

template <class T> class Box {
  static_assert(!::std::is_reference_v<T> && !::std::is_array_v<T>, "Box holds one object");
  static constexpr bool ZERO_SIZED = ::std::is_empty_v<T>;
  static constexpr Layout LAYOUT{sizeof(T), alignof(T)};
  // A value whose destructor may panic makes the box's destruction
  // potentially-throwing too: the block is freed and the panic goes on.
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<T>;

public:
  using element_type = T;

  // A T built from `args` in a new block.
  template <class... Args>
  requires ::std::is_constructible_v<T, Args&&...>
  static Box make(Args&&... args) {
    if constexpr (ZERO_SIZED) {
      T* value = ::new (static_cast<void*>(&detail::ZERO_SIZED_SLOT<alignof(T)>)) T(::std::forward<Args>(args)...);
      return Box(value);
    } else {
      detail::FreeOnUnwind guard{detail::allocate(LAYOUT), LAYOUT};
      T* value = ::new (static_cast<void*>(guard.block)) T(::std::forward<Args>(args)...);
      guard.block = nullptr;
      return Box(value);
    }
  }
  // Takes back the value that `into_raw` (or `leak`) gave out.
  static Box from_raw(T* value) { return Box(value); }

  Box(Box&& other) noexcept : ptr_(::std::exchange(other.ptr_, nullptr)) {}
  Box& operator=(Box&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      reset();
      ptr_ = ::std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() noexcept(NOTHROW_DROP) { reset(); }

  // A new box holding a duplicate of the value.
  Box clone() const requires Cloneable<T> { return make(detail::duplicate_source(*ptr_)); }

  T& get() const { return *ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  // The value's address, which `{:p}` shows.
  const T* as_ptr() const { return ptr_; }

  // The value, moved out; the block is freed.
  T into_inner() {
    T* value = ::std::exchange(ptr_, nullptr);
    struct Release {
      T* value;
      ~Release() noexcept(NOTHROW_DROP) { Box::destroy(value); }
    } release{value};
    return T(::std::move(*value));
  }
  // Gives the value to the caller, who must hand it back to `from_raw` for
  // it to be destroyed and freed.
  [[nodiscard]] T* into_raw() { return ::std::exchange(ptr_, nullptr); }
  // The value, never to be destroyed or freed.
  T& leak() { return *::std::exchange(ptr_, nullptr); }

  friend bool operator==(const Box& a, const Box& b) requires requires(const T& x, const T& y) {
    { x == y } -> ::std::convertible_to<bool>;
  }
  { return *a.ptr_ == *b.ptr_; }
  friend auto operator<=>(const Box& a, const Box& b) requires ::std::three_way_comparable<T> {
    return *a.ptr_ <=> *b.ptr_;
  }

private:
  explicit Box(T* value) : ptr_(value) {}
  static void destroy(T* value) noexcept(NOTHROW_DROP) {
    if constexpr (ZERO_SIZED) {
      value->~T();
    } else {
      const core::mem::OnExit free([value] { alloc::dealloc(reinterpret_cast<u8*>(value), LAYOUT); });
      value->~T();
    }
  }
  void reset() noexcept(NOTHROW_DROP) {
    if (ptr_ != nullptr) destroy(::std::exchange(ptr_, nullptr));
  }

  T* ptr_; // null once moved from
};

template <UnsizedView V> class Box<V> {
  using Traits = ViewTraits<V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<typename Traits::Element>;

public:
  using Element = typename Traits::Element;
  using element_type = V;

  // A copy of the view's contents in a block of exactly its element count.
  static Box from(V view) requires Cloneable<Element> {
    const usize count = Traits::len(view);
    if (count == 0) return Box(detail::dangling<Element>(), 0);
    const Layout layout = layout_for(count);
    boxed::detail::FreeOnUnwind guard{boxed::detail::allocate(layout), layout};
    Element* data = reinterpret_cast<Element*>(guard.block);
    detail::clone_elements(data, Traits::data(view), count);
    guard.block = nullptr;
    return Box(data, count);
  }
  // Adopts `len` initialised elements at `ptr`, in a block that the
  // allocator gave out for exactly `len` elements (the Element's alignment);
  // for 0, `ptr` is not freed. The elements must form a valid view.
  static Box from_raw_parts(Element* ptr, usize len) { return Box(ptr, len); }

  Box(Box&& other) noexcept : ptr_(other.ptr_), len_(::std::exchange(other.len_, 0)) {
    other.ptr_ = detail::dangling<Element>();
  }
  Box& operator=(Box&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      reset();
      ptr_ = ::std::exchange(other.ptr_, detail::dangling<Element>());
      len_ = ::std::exchange(other.len_, 0);
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() noexcept(NOTHROW_DROP) { reset(); }

  // Another block with a duplicate of each element.
  Box clone() const requires Cloneable<Element> { return from(get()); }

  V get() const { return Traits::from_raw_parts(ptr_, len_); }
  V operator*() const { return get(); }
  // Members of the view: `boxed->len()`.
  ViewArrow<V> operator->() const { return ViewArrow<V>{get()}; }
  operator V() const { return get(); }

  // The element count of the block (for a CStr, with the NUL).
  usize len() const { return len_; }
  Element* as_mut_ptr() { return ptr_; }
  // The first element's address, which `{:p}` shows.
  const Element* as_ptr() const { return ptr_; }
  // The elements for writing, in a boxed slice.
  SliceMut<Element> as_mut_slice() requires ::std::same_as<V, Slice<Element>> { return SliceMut<Element>(ptr_, len_); }

  // Gives the block to the caller; `from_raw_parts` takes it back.
  [[nodiscard]] RawParts<Element> into_raw_parts() {
    const RawParts<Element> parts{ptr_, len_};
    ptr_ = detail::dangling<Element>();
    len_ = 0;
    return parts;
  }
  // The view, never to be freed.
  V leak() {
    const RawParts<Element> parts = into_raw_parts();
    return Traits::from_raw_parts(parts.ptr, parts.len);
  }

  // The growable form of the view in the same block, without copying; its
  // capacity is the length. For a Slice<T> a Vec<T>, for Str a String, for
  // CStr a CString, for Wtf8 a Wtf8Buf.
  typename Traits::Owned into_owned() {
    const RawParts<Element> parts = into_raw_parts();
    return Traits::into_owned(vec::Vec<Element>::from_raw_parts(parts.ptr, parts.len, parts.len));
  }
  typename Traits::Owned into_vec() requires ::std::same_as<V, Slice<Element>> { return into_owned(); }
  typename Traits::Owned into_string() requires ::std::same_as<V, Str> { return into_owned(); }
  typename Traits::Owned into_c_string() requires ::std::same_as<V, core::ffi::CStr> { return into_owned(); }

  friend bool operator==(const Box& a, const Box& b) requires requires(V x, V y) {
    { x == y } -> ::std::convertible_to<bool>;
  }
  { return a.get() == b.get(); }

private:
  Box(Element* ptr, usize len) : ptr_(ptr), len_(len) {}
  static Layout layout_for(usize count) { return Layout{count * sizeof(Element), alignof(Element)}; }
  // Every element is destroyed and the block freed even when a destructor
  // panics; the box is empty afterwards either way.
  void reset() noexcept(NOTHROW_DROP) {
    if (len_ != 0) {
      Element* const elements = ::std::exchange(ptr_, detail::dangling<Element>());
      const usize count = ::std::exchange(len_, 0);
      const core::mem::OnExit free(
          [elements, count] { alloc::dealloc(reinterpret_cast<u8*>(elements), layout_for(count)); });
      core::mem::destroy_elements(elements, count);
    }
  }

  Element* ptr_; // dangling for an empty run
  usize len_;
};

} // namespace vesk::alloc::boxed

namespace vesk::core::mem {
// A Box holds no pointer into itself.
template <class T> struct IsTriviallyRelocatable<alloc::boxed::Box<T>> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk::core::fmt {

// The value's (or view's) own form.
template <class T> struct Debug<alloc::boxed::Box<T>> {
  static Result fmt(const alloc::boxed::Box<T>& boxed,
                    Formatter& f) requires Implements<Debug, typename alloc::boxed::Box<T>::element_type> {
    return Debug<T>::fmt(boxed.get(), f);
  }
};
template <class T> struct Display<alloc::boxed::Box<T>> {
  static Result fmt(const alloc::boxed::Box<T>& boxed,
                    Formatter& f) requires Implements<Display, typename alloc::boxed::Box<T>::element_type> {
    return Display<T>::fmt(boxed.get(), f);
  }
};

// `{:p}`: the address of the value (a view's first element).
template <class T> struct Pointer<alloc::boxed::Box<T>> {
  static Result fmt(const alloc::boxed::Box<T>& boxed, Formatter& f) {
    return f.pointer_fmt_inner(reinterpret_cast<usize>(boxed.as_ptr()));
  }
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::boxed::Box;
} // namespace vesk

// Box<Slice<T>>::into_vec needs the vector.
#include "alloc/src/vec/vec.h"

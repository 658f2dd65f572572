// Unsized views: how the owning pointers (Box, Rc, Arc) hold the contents of
// a borrowed view instead of a single value.
//
// `Box<Str>`, `Rc<Slice<T>>`, `Arc<CStr>` and the like own a run of
// elements: a pointer to the first and their count, and they give out the
// view (`Str`, `Slice<T>`, `CStr`, `Wtf8`) rebuilt from the two. Which view
// types qualify, and how, is said by specialising ViewTraits:
//
//   template <> struct ViewTraits<MyView> {
//     using Element = u8;                                   // what the block holds
//     using Owned = MyBuf;                                  // the growable form
//     static const Element* data(MyView view);              // first element
//     static usize len(MyView view);                        // element count
//     static MyView from_raw_parts(const Element*, usize);  // rebuilt view
//     static Owned into_owned(vec::Vec<Element>&& exact);   // same block, optional
//   };
//
// A type with such a specialisation satisfies UnsizedView; the owning
// pointers then take the unsized form for it. The count of a CStr includes
// its NUL, so its block holds the terminator too. The specialisations for
// Str, Slice<T> and CStr are here; Wtf8's is beside it (wtf8/wtf8.h), and
// each `into_owned` is defined beside its owned type.
//
// The helpers below copy or destroy runs of elements; nothing here
// allocates.
#pragma once

#include "core/src/ffi/c_str.h"
#include "core/src/mem/destroy.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

#include <concepts>
#include <new>
#include <type_traits>

namespace vesk::alloc::vec {
template <class T> class Vec;
} // namespace vesk::alloc::vec
namespace vesk::alloc::string {
class String;
} // namespace vesk::alloc::string
namespace vesk::alloc::ffi {
class CString;
} // namespace vesk::alloc::ffi

namespace vesk::alloc::boxed {

template <class V> struct ViewTraits { static constexpr bool unimplemented = true; };

template <class V>
concept UnsizedView = requires(V view, const typename ViewTraits<V>::Element* data, usize len) {
  { ViewTraits<V>::data(view) } -> ::std::same_as<const typename ViewTraits<V>::Element*>;
  { ViewTraits<V>::len(view) } -> ::std::same_as<usize>;
  { ViewTraits<V>::from_raw_parts(data, len) } -> ::std::same_as<V>;
};

template <> struct ViewTraits<Str> {
  using Element = u8;
  using Owned = string::String;
  static const u8* data(Str text) { return text.data(); }
  static usize len(Str text) { return text.len(); }
  static Str from_raw_parts(const u8* data, usize len) { return Str::from_utf8_unchecked(data, len); }
  // Defined in string/string.h.
  static string::String into_owned(vec::Vec<u8>&& exact);
};

template <class T> struct ViewTraits<Slice<T>> {
  using Element = T;
  using Owned = vec::Vec<T>;
  static const T* data(Slice<T> items) { return items.data(); }
  static usize len(Slice<T> items) { return items.len(); }
  static Slice<T> from_raw_parts(const T* data, usize len) { return Slice<T>(data, len); }
  static vec::Vec<T> into_owned(vec::Vec<T>&& exact) { return static_cast<vec::Vec<T>&&>(exact); }
};

// The count includes the NUL.
template <> struct ViewTraits<core::ffi::CStr> {
  using Element = u8;
  using Owned = ffi::CString;
  static const u8* data(core::ffi::CStr text) { return reinterpret_cast<const u8*>(text.as_ptr()); }
  static usize len(core::ffi::CStr text) { return text.count_bytes() + 1; }
  static core::ffi::CStr from_raw_parts(const u8* data, usize len) {
    return core::ffi::CStr::from_bytes_with_nul_unchecked(Slice<u8>(data, len));
  }
  // Defined in ffi/c_string.h.
  static ffi::CString into_owned(vec::Vec<u8>&& exact);
};

// A value can be duplicated: by its copy constructor, or by its `clone()`
// (the library's move-only owners).
template <class T>
concept Cloneable = ::std::is_copy_constructible_v<T> || requires(const T& value) {
  { value.clone() } -> ::std::same_as<T>;
};

// What `->` of an owner of a view gives: the view, held for the length of
// the expression, so that `boxed->len()` reaches the view's members.
template <class V> struct ViewArrow {
  V view;
  const V* operator->() const { return &view; }
};

namespace detail {

// What a duplicate of `value` is built from: the value itself when T has a
// copy constructor, else its `clone()`.
template <Cloneable T> decltype(auto) duplicate_source(const T& value) {
  if constexpr (::std::is_copy_constructible_v<T>) {
    return (value);
  } else {
    return value.clone();
  }
}

// Constructs a duplicate of `from` at `to`.
template <Cloneable T> void construct_clone(T* to, const T& from) {
  if constexpr (::std::is_copy_constructible_v<T>) {
    ::new (static_cast<void*>(to)) T(from);
  } else {
    ::new (static_cast<void*>(to)) T(from.clone());
  }
}

// Ends the lives of `count` elements at `first`, in order; a destructor
// that panics does not stop the rest.
using core::mem::destroy_elements;

// Duplicates `count` elements from `from` into the uninitialised `to` (the
// two do not overlap). Should a duplication panic, the elements made so far
// are destroyed again before the panic goes on; the block stays the
// caller's.
template <Cloneable T> void clone_elements(T* to, const T* from, usize count) {
  if constexpr (::std::is_trivially_copyable_v<T>) {
    if (count != 0) __builtin_memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
  } else {
    struct Guard {
      T* first;
      usize done;
      ~Guard() { destroy_elements(first, done); }
    } guard{to, 0};
    for (; guard.done < count; ++guard.done) construct_clone(to + guard.done, from[guard.done]);
    guard.done = 0;
  }
}

// The address an empty run of T stands at: aligned and never dereferenced,
// as for an empty vector.
template <class T> T* dangling() { return reinterpret_cast<T*>(alignof(T)); }

} // namespace detail

} // namespace vesk::alloc::boxed

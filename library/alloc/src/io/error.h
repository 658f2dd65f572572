// Building custom io::Errors: the heap side of the error value.
//
// `new_error(kind, payload)` moves the payload into a heap block, builds the
// 40-byte Custom record around it and returns the custom form of
// core::io::Error. The record carries the two functions that free it, so
// the core layer, which has no heap, can drop the error. A text payload is
// copied into a String inside a StringError: its Display writes the text
// under the formatter's padding, its Debug writes it quoted and escaped, it
// has no source.
//
// Allocation failure of the payload block or the record does not return:
// it goes to the allocation-failure handler with the failed size and
// alignment.
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/ffi/c_string.h"
#include "alloc/src/string/string.h"
#include "core/src/io/error/error.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::io {

using core::io::ErrorKind;

// A text as an error payload.
class [[gnu::visibility("default")]] StringError {
public:
  explicit StringError(string::String text) : text_(::std::move(text)) {}
  Str as_str() const { return text_.as_str(); }
  Str description() const { return "description() is deprecated; use Display"; }

private:
  string::String text_;
};

// The Custom record for a payload already on the heap (`data`, freed with
// the size and alignment of `vtable`). Allocating the record fails only
// through the allocation-failure handler (40 bytes, alignment 8).
[[gnu::visibility("default")]] core::io::CustomOwner custom_owner_from_box(ErrorKind kind, void* data,
                                                                           const core::io::ErrorVTable* vtable);

// A custom error of `kind` that owns `payload`.
template <class E>
requires core::io::ErrorPayload<::std::decay_t<E>> &&
    (!::std::is_convertible_v<E&&, Str>)&&(!::std::is_same_v<::std::decay_t<E>, string::String>)core::io::Error
    new_error(ErrorKind kind, E&& payload) {
  using T = ::std::decay_t<E>;
  u8* block = __veskc::__vesk_alloc(sizeof(T), alignof(T));
  if (block == nullptr) [[unlikely]]
    __veskc::__vesk_alloc_error_handler(sizeof(T), alignof(T));
  ::new (block) T(::std::forward<E>(payload));
  return core::io::Error::from_custom(custom_owner_from_box(kind, block, core::io::error_vtable_of<T>()));
}
// A custom error of `kind` whose payload is a copy of `text`.
[[gnu::visibility("default")]] core::io::Error new_error(ErrorKind kind, Str text);
// The same, taking over the String.
[[gnu::visibility("default")]] core::io::Error new_error(ErrorKind kind, string::String text);

// The error for a NUL inside data meant for a NUL-terminated string: the
// static message "data provided contains a nul byte" (InvalidInput). The
// NulError's bytes go with it when this returns.
inline core::io::Error from_nul_error([[maybe_unused]] ffi::NulError error) {
  return core::io::Error::from_static_message(core::io::NUL_IN_DATA);
}

// new_error with the kind Other.
template <class E> core::io::Error other(E&& payload) {
  return new_error(ErrorKind::Other, ::std::forward<E>(payload));
}

} // namespace vesk::alloc::io

// The conversions VESK_TRY applies inside a function returning io::Result:
// a NUL in data for a C string is InvalidInput, text that is not UTF-8
// InvalidData, with the static messages the I/O operations use.
namespace vesk::core::result {
template <> struct ErrorFrom<core::io::Error, alloc::ffi::NulError> {
  static core::io::Error convert(alloc::ffi::NulError error) { return alloc::io::from_nul_error(::std::move(error)); }
};
template <> struct ErrorFrom<core::io::Error, alloc::string::FromUtf8Error> {
  static core::io::Error convert(const alloc::string::FromUtf8Error&) {
    return core::io::Error::from_static_message(core::io::INVALID_UTF8);
  }
};
} // namespace vesk::core::result

namespace vesk::core::fmt {

template <> struct Display<alloc::io::StringError> {
  static Result fmt(const alloc::io::StringError& error, Formatter& f) { return f.pad(error.as_str()); }
};
template <> struct Debug<alloc::io::StringError> {
  static Result fmt(const alloc::io::StringError& error, Formatter& f) { return Debug<Str>::fmt(error.as_str(), f); }
};

} // namespace vesk::core::fmt

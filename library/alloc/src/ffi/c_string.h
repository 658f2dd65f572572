// CString: an owned NUL-terminated byte string, and its errors.
//
// A CString owns a heap block holding its bytes and one NUL after them, and
// no other NUL. Its storage is exact: the block is length + 1 bytes with no
// spare capacity, so handing it over as a boxed slice never reallocates.
// The default value is a single NUL (one byte allocated). Move-only (copy
// with `clone()`); a moved-from CString may only be destroyed or assigned
// to. The borrowed form is CStr (core/src/ffi/c_str.h).
//
// Constructors and their errors; every error hands the input back:
// - `make` (bytes without the NUL): a NUL among them fails with NulError,
//   which holds the first NUL's position and the bytes;
// - `from_vec_with_nul`: the vector must end in its only NUL, else
//   FromVecWithNulError (interior NUL at a position, or not terminated);
// - `from_vec_unchecked`: the caller promises there is no NUL; appends one;
// - `from_raw`: takes back a pointer that `into_raw` gave out.
// `into_string` fails with IntoStringError (the CString back and the
// Utf8Error) when the bytes are not UTF-8. `to_string_lossy` reads a CStr
// as text, borrowing when it is valid.
//
// Boxed C strings: `into_boxed_c_str` hands the exact block to a Box<CStr>
// (bytes and NUL) without reallocating, and `Box<CStr>::into_c_string`
// takes it back the same way; `Box<CStr>::from` copies a borrowed CStr.
// Rc<CStr> and Arc<CStr> copy the bytes and the NUL.
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/boxed/box.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/ffi/c_str.h"
#include "core/src/ffi/copy_find_nul.h"
#include "core/src/fmt/formatter.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/utf8_error.h"

namespace vesk::alloc::ffi {

using core::ffi::CStr;

class CString;
class IntoStringError;

// A NUL among the bytes given to `CString::make`: where the first one is,
// and the bytes themselves.
class [[gnu::visibility("default")]] NulError {
public:
  NulError(usize position, vec::Vec<u8> bytes) : position_(position), bytes_(::std::move(bytes)) {}

  // The index of the first NUL.
  usize nul_position() const { return position_; }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  // The bytes, moved out.
  vec::Vec<u8> into_vec() { return ::std::move(bytes_); }

private:
  usize position_;
  vec::Vec<u8> bytes_;
};

enum class FromVecWithNulErrorKind : u8 { InteriorNul, NotNulTerminated };

// A vector that does not end in its only NUL: the kind (with the interior
// NUL's position) and the vector.
class [[gnu::visibility("default")]] FromVecWithNulError {
public:
  FromVecWithNulError(FromVecWithNulErrorKind kind, usize position, vec::Vec<u8> bytes)
      : position_(position), bytes_(::std::move(bytes)), kind_(kind) {}

  FromVecWithNulErrorKind kind() const { return kind_; }
  // The index of the interior NUL; none for the not-terminated kind.
  Option<usize> position() const {
    if (kind_ == FromVecWithNulErrorKind::InteriorNul) return position_;
    return None;
  }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  // The vector, moved out.
  vec::Vec<u8> into_bytes() { return ::std::move(bytes_); }

private:
  usize position_;
  vec::Vec<u8> bytes_;
  FromVecWithNulErrorKind kind_;
};

class [[gnu::visibility("default")]] CString {
public:
  // A single NUL.
  CString();

  // A copy of `bytes` with a NUL after them: one allocation of exactly
  // len + 1 bytes. NulError when `bytes` contains a NUL. Inline, so that
  // the result is built in the caller's registers: the allocation, then
  // one pass that copies and tests the bytes (inline for 16 to 32 bytes).
  static Result<CString, NulError> make(Slice<u8> bytes) {
    const usize length = bytes.len();
    u8* data = allocate_with_nul(length);
    const usize nul = core::ffi::copy_find_nul(data, bytes.data(), length);
    if (nul != length) [[unlikely]]
      return nul_error(data, length, nul);
    data[length] = 0;
    return Ok(CString(vec::Vec<u8>::from_raw_parts(data, length + 1, length + 1)));
  }
  static Result<CString, NulError> make(Str text) { return make(text.as_bytes()); }
  // The vector's own storage with a NUL appended, shrunk to exact size;
  // NulError (with the vector) when it contains a NUL.
  static Result<CString, NulError> make(vec::Vec<u8> && bytes);
  // The caller promises that `bytes` contains no NUL; appends one and
  // shrinks the storage to exact size.
  static CString from_vec_unchecked(vec::Vec<u8> bytes);
  // `bytes` must end in its only NUL: kept (shrunk to its length when it
  // has spare capacity). Otherwise FromVecWithNulError with the vector.
  static Result<CString, FromVecWithNulError> from_vec_with_nul(vec::Vec<u8> bytes);
  // The caller promises that `bytes` ends in its only NUL.
  static CString from_vec_with_nul_unchecked(vec::Vec<u8> bytes);
  // An owned copy of a borrowed C string.
  static CString from(CStr text);
  // Takes back the string that `into_raw` gave out. The caller may have
  // changed bytes but not the position of the first NUL. The block is
  // measured again with a word-at-a-time scan.
  static CString from_raw(char* ptr);

  CString(CString && other) noexcept = default;
  CString& operator=(CString&& other) noexcept = default;
  CString(const CString&) = delete;
  CString& operator=(const CString&) = delete;
  ~CString() = default;

  // A copy, with exact storage too.
  CString clone() const { return CString(inner_.clone()); }

  // The bytes without the NUL, or with it.
  Slice<u8> as_bytes() const { return Slice<u8>(inner_.as_ptr(), inner_.len() - 1); }
  Slice<u8> as_bytes_with_nul() const { return inner_.as_slice(); }
  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(inner_.as_slice()); }
  operator CStr() const { return as_c_str(); }
  const char* as_ptr() const { return reinterpret_cast<const char*>(inner_.as_ptr()); }
  usize count_bytes() const { return inner_.len() - 1; }
  // The capacity of the block: always count_bytes() + 1.
  usize capacity() const { return inner_.capacity(); }

  // The bytes without the NUL (the same block: capacity len + 1).
  vec::Vec<u8> into_bytes() {
    inner_.set_len(inner_.len() - 1);
    return ::std::move(inner_);
  }
  vec::Vec<u8> into_bytes_with_nul() { return ::std::move(inner_); }
  // The bytes and the NUL as a boxed CStr, in the same block: the storage
  // is exact, so nothing is reallocated.
  boxed::Box<CStr> into_boxed_c_str() {
    const boxed::RawParts<u8> parts = into_bytes_with_nul().into_boxed_slice().into_raw_parts();
    return boxed::Box<CStr>::from_raw_parts(parts.ptr, parts.len);
  }
  // The bytes as a String in the same block (the NUL dropped); when they
  // are not UTF-8, this CString back inside IntoStringError.
  Result<string::String, IntoStringError> into_string();
  // Gives the block to the caller, as a C string; only `from_raw` may free
  // it, and must, or it leaks.
  [[nodiscard]] char* into_raw();

  friend bool operator==(const CString& a, const CString& b) { return a.as_c_str() == b.as_c_str(); }

private:
  explicit CString(vec::Vec<u8> && with_nul) : inner_(::std::move(with_nul)) {}

  // The exact block for `length` bytes and the NUL, straight from the
  // allocator, with a vector's checks: a size past the largest object is a
  // capacity overflow, a failed allocation goes to the handler.
  static u8* allocate_with_nul(usize length) {
    if (length >= raw_vec::ISIZE_MAX) [[unlikely]]
      raw_vec::capacity_overflow();
    u8* data = alloc::alloc(alloc::Layout{length + 1, 1});
    if (data == nullptr) [[unlikely]]
      alloc::handle_alloc_error(alloc::Layout{length + 1, 1});
    return data;
  }
  // Kept out of `make`'s hot path: the error holding the `length` copied
  // bytes of the block at `data` (which it adopts).
  [[gnu::cold]] static Result<CString, NulError> nul_error(u8 * data, usize length, usize position);

  vec::Vec<u8> inner_; // the bytes and the NUL; capacity == len
};

// A CString whose bytes are not UTF-8: the CString and the Utf8Error.
class [[gnu::visibility("default")]] IntoStringError {
public:
  IntoStringError(CString inner, Utf8Error error) : inner_(::std::move(inner)), error_(error) {}

  // The CString, moved out.
  CString into_cstring() { return ::std::move(inner_); }
  const CString& as_cstring() const { return inner_; }
  Utf8Error utf8_error() const { return error_; }

private:
  CString inner_;
  Utf8Error error_;
};

// The bytes of `text` without the NUL as text: borrowed when they are UTF-8,
// else a new String with U+FFFD for every invalid run.
inline borrow::CowStr to_string_lossy(CStr text) { return string::String::from_utf8_lossy(text.to_bytes()); }

} // namespace vesk::alloc::ffi

namespace vesk::alloc::boxed {
inline ffi::CString ViewTraits<core::ffi::CStr>::into_owned(vec::Vec<u8>&& exact) {
  return ffi::CString::from_vec_with_nul_unchecked(::std::move(exact));
}
} // namespace vesk::alloc::boxed

namespace vesk::core::mem {
template <> struct IsTriviallyRelocatable<alloc::ffi::CString> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk::core::fmt {

// The bytes without the NUL as a quoted, escaped byte string.
template <> struct Debug<alloc::ffi::CString> {
  static Result fmt(const alloc::ffi::CString& s, Formatter& f) { return Debug<ffi::CStr>::fmt(s.as_c_str(), f); }
};
// "nul byte found in provided data at position: N", not padded.
template <> struct Display<alloc::ffi::NulError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::ffi::NulError& e, Formatter& f);
};
// NulError(N, [bytes]).
template <> struct Debug<alloc::ffi::NulError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::ffi::NulError& e, Formatter& f);
};
// "data provided contains an interior nul byte at pos N" or "data provided
// is not nul terminated", not padded.
template <> struct Display<alloc::ffi::FromVecWithNulError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::ffi::FromVecWithNulError& e, Formatter& f);
};
// FromVecWithNulError { error_kind: InteriorNul(N) | NotNulTerminated, bytes: [..] }.
template <> struct Debug<alloc::ffi::FromVecWithNulError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::ffi::FromVecWithNulError& e, Formatter& f);
};
// "C string contained non-utf8 bytes", not padded.
template <> struct Display<alloc::ffi::IntoStringError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::ffi::IntoStringError& e, Formatter& f);
};
// IntoStringError { inner: "..", error: Utf8Error { .. } }.
template <> struct Debug<alloc::ffi::IntoStringError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::ffi::IntoStringError& e, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::ffi::CString;
using alloc::ffi::FromVecWithNulError;
using alloc::ffi::FromVecWithNulErrorKind;
using alloc::ffi::IntoStringError;
using alloc::ffi::NulError;
} // namespace vesk

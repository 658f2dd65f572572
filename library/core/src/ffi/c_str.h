// CStr: a borrowed NUL-terminated byte string, and the errors of making one.
//
// A CStr is a view of bytes that end in their only NUL: the pointer and the
// length including the NUL. It never owns or frees what it points at and is
// valid only as long as those bytes are. Ways to make one:
// - `from_bytes_with_nul`: the bytes must end in their only NUL, else
//   FromBytesWithNulError (an interior NUL at a position, or no NUL at the
//   end);
// - `from_bytes_until_nul`: the bytes up to and including the first NUL,
//   else FromBytesUntilNulError;
// - `from_ptr`: a C string from the platform, measured with a word-at-a-time
//   scan;
// - a string literal without interior NUL, checked while compiling.
// Nothing here allocates; the owned form is CString (alloc/src/ffi/).
//
// The NUL searches look at 16 bytes per step with a word-wide zero-byte
// test once the input is 16 bytes or longer (slice/memchr.h).
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"
#include "core/src/str/utf8_error.h"

namespace vesk::core::ffi {

namespace detail {
// The number of bytes before the first NUL at `text`. Reads whole aligned
// 8-byte words, which may extend past the NUL but never into another page.
[[gnu::visibility("default")]] usize strlen(const char* text);
// Never defined: a call is a compile error (a literal with an interior NUL).
void c_string_literal_contains_an_interior_nul();
} // namespace detail

enum class FromBytesWithNulErrorKind : u8 { InteriorNul, NotNulTerminated };

// Why bytes are not a CStr: a NUL before the last byte (with its position),
// or no NUL at the end.
class FromBytesWithNulError {
public:
  static constexpr FromBytesWithNulError interior_nul(usize position) {
    return FromBytesWithNulError(FromBytesWithNulErrorKind::InteriorNul, position);
  }
  static constexpr FromBytesWithNulError not_nul_terminated() {
    return FromBytesWithNulError(FromBytesWithNulErrorKind::NotNulTerminated, 0);
  }

  constexpr FromBytesWithNulErrorKind kind() const { return kind_; }
  // The index of the interior NUL; none for the not-terminated kind.
  constexpr Option<usize> position() const {
    if (kind_ == FromBytesWithNulErrorKind::InteriorNul) return position_;
    return None;
  }
  friend constexpr bool operator==(const FromBytesWithNulError&, const FromBytesWithNulError&) = default;

private:
  constexpr FromBytesWithNulError(FromBytesWithNulErrorKind kind, usize position) : position_(position), kind_(kind) {}
  usize position_;
  FromBytesWithNulErrorKind kind_;
};

// The bytes contain no NUL at all.
class FromBytesUntilNulError {
public:
  friend constexpr bool operator==(FromBytesUntilNulError, FromBytesUntilNulError) = default;
};

class [[gnu::visibility("default")]] CStr {
public:
  // The empty string: a single NUL in static storage.
  constexpr CStr() : ptr_(""), len_(1) {}
  // A string literal; an interior NUL is a compile error. The literal's own
  // terminator is the NUL.
  template <usize N> consteval CStr(const char(&literal)[N]) : ptr_(literal), len_(N) {
    for (usize i = 0; i + 1 < N; ++i)
      if (literal[i] == '\0') detail::c_string_literal_contains_an_interior_nul();
  }

  // `bytes` when its only NUL is its last byte. Errors: InteriorNul with the
  // first NUL's index when one comes earlier, NotNulTerminated when there is
  // none (also for empty input).
  static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Slice<u8> bytes);
  // The bytes up to and including the first NUL; the error when there is
  // none.
  static Result<CStr, FromBytesUntilNulError> from_bytes_until_nul(Slice<u8> bytes);
  // The caller promises that `bytes` ends in its only NUL.
  static CStr from_bytes_with_nul_unchecked(Slice<u8> bytes) {
    return CStr(reinterpret_cast<const char*>(bytes.data()), bytes.len());
  }
  // The C string at `ptr`, which must be NUL-terminated and outlive the
  // view. Measures it (word at a time).
  static CStr from_ptr(const char* ptr) { return CStr(ptr, detail::strlen(ptr) + 1); }

  // The pointer to the first byte; the string goes on to its NUL.
  constexpr const char* as_ptr() const { return ptr_; }
  // The length without the NUL.
  constexpr usize count_bytes() const { return len_ - 1; }
  constexpr bool is_empty() const { return len_ == 1; }
  // The bytes without the NUL.
  Slice<u8> to_bytes() const { return Slice<u8>(reinterpret_cast<const u8*>(ptr_), len_ - 1); }
  // The bytes with the NUL.
  Slice<u8> to_bytes_with_nul() const { return Slice<u8>(reinterpret_cast<const u8*>(ptr_), len_); }
  // The bytes without the NUL as text, or where they stop being UTF-8.
  Result<Str, Utf8Error> to_str() const;

  // Bytewise; the NUL sorts before every other byte, so a prefix comes first.
  friend bool operator==(CStr a, CStr b) { return a.len_ == b.len_ && __builtin_memcmp(a.ptr_, b.ptr_, a.len_) == 0; }

private:
  constexpr CStr(const char* ptr, usize len_with_nul) : ptr_(ptr), len_(len_with_nul) {}

  const char* ptr_;
  usize len_; // with the NUL: at least 1
};

} // namespace vesk::core::ffi

namespace vesk::core::fmt {

// "data provided contains an interior nul byte at byte position N" or "data
// provided is not nul terminated"; the options are ignored (not padded).
template <> struct Display<ffi::FromBytesWithNulError> {
  [[gnu::visibility("default")]] static Result fmt(const ffi::FromBytesWithNulError& e, Formatter& f);
};
// InteriorNul { position: N } or NotNulTerminated.
template <> struct Debug<ffi::FromBytesWithNulError> {
  [[gnu::visibility("default")]] static Result fmt(const ffi::FromBytesWithNulError& e, Formatter& f);
};
// "data provided does not contain a nul", not padded.
template <> struct Display<ffi::FromBytesUntilNulError> {
  [[gnu::visibility("default")]] static Result fmt(const ffi::FromBytesUntilNulError& e, Formatter& f);
};
// FromBytesUntilNulError(()).
template <> struct Debug<ffi::FromBytesUntilNulError> {
  [[gnu::visibility("default")]] static Result fmt(const ffi::FromBytesUntilNulError& e, Formatter& f);
};
// The bytes without the NUL as a quoted, escaped byte string.
template <> struct Debug<ffi::CStr> {
  [[gnu::visibility("default")]] static Result fmt(const ffi::CStr& s, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::ffi::CStr;
using core::ffi::FromBytesUntilNulError;
using core::ffi::FromBytesWithNulError;
using core::ffi::FromBytesWithNulErrorKind;
} // namespace vesk

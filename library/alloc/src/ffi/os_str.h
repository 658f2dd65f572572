// OsStr and OsString: the platform's strings, as the file, process and
// socket operations take them.
//
// On this platform a platform string is any byte sequence: no encoding is
// imposed and NUL bytes are allowed at this level (the conversion to a
// NUL-terminated string refuses them, sys/helpers/small_c_string.h).
// OsStr is a borrowed view and never frees; OsString owns a growable byte
// vector (move-only, copy with `clone()`). Converting between them and
// byte slices never copies or checks.
//
// Splitting (`split_at`) is allowed only at a boundary: 0, the length, next
// to an ASCII byte, or at the edge of a complete UTF-8 character. Any other
// index panics with "byte index {} is not an OsStr boundary" at the
// caller's location; `split_at_checked` gives none instead.
//
// Display (through `display()`) writes the bytes as lossy UTF-8, each
// invalid sequence as U+FFFD; Debug writes them quoted and escaped, an
// invalid byte as \x and two hex digits. Equality and ordering are by
// bytes. An OsString is a text sink: formatted text appends to it.
//
// Allocation: OsString's growth, `to_os_string`, the ASCII case copies and
// `to_string_lossy` when the bytes are not UTF-8. Nothing else allocates.
#pragma once

#include "alloc/src/borrow/cow_str.h"
#include "alloc/src/boxed/box.h"
#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/byte_str.h"
#include "core/src/str/str.h"

#include <compare>
#include <utility>

namespace vesk::alloc::ffi {

class OsStr;
class OsString;

} // namespace vesk::alloc::ffi

// Box<OsStr> owns the bytes (boxed/unsized_view.h).
namespace vesk::alloc::boxed {
template <> struct ViewTraits<ffi::OsStr> {
  using Element = u8;
  using Owned = ffi::OsString;
  static const u8* data(ffi::OsStr text);
  static usize len(ffi::OsStr text);
  static ffi::OsStr from_raw_parts(const u8* data, usize len);
  static ffi::OsString into_owned(vec::Vec<u8>&& exact);
};
} // namespace vesk::alloc::boxed

namespace vesk::alloc::ffi {

namespace detail {
// "byte index {} is not an OsStr boundary"; cold, never returns.
[[noreturn, gnu::cold, gnu::visibility("default")]] void os_str_boundary_fail(usize index, const Location& location);
// The slow half of the boundary rule: `index` is not next to an ASCII byte.
[[gnu::visibility("default")]] bool is_boundary_slow(Slice<u8> bytes, usize index);
} // namespace detail

// Whether `index` may split `bytes` (the rule in the header comment).
inline bool try_check_public_boundary(Slice<u8> bytes, usize index) {
  const usize length = bytes.len();
  if (index == 0 || index == length) return true;
  if (index < length && (bytes.data()[index - 1] < 0x80 || bytes.data()[index] < 0x80)) return true;
  return detail::is_boundary_slow(bytes, index);
}

class [[gnu::visibility("default")]] OsStr {
public:
  constexpr OsStr() = default;
  // A literal, without its NUL.
  template <usize N> OsStr(const char(&literal)[N]) : bytes_(reinterpret_cast<const u8*>(literal), N - 1) {}
  OsStr(Str text) : bytes_(reinterpret_cast<const u8*>(text.char_data()), text.len()) {}
  static constexpr OsStr from_bytes(Slice<u8> bytes) { return OsStr(bytes, 0); }
  static OsStr from_str(Str text) { return OsStr(text); }

  constexpr Slice<u8> as_bytes() const { return bytes_; }
  constexpr const u8* data() const { return bytes_.data(); }
  constexpr usize len() const { return bytes_.len(); }
  constexpr bool is_empty() const { return bytes_.is_empty(); }

  // The text when the bytes are valid UTF-8.
  Option<Str> to_str() const;
  // The text itself when valid (borrowed), else a String with U+FFFD for
  // each invalid sequence.
  borrow::CowStr to_string_lossy() const;
  // An owned copy (capacity its length).
  OsString to_os_string() const;
  OsString to_ascii_lowercase() const;
  OsString to_ascii_uppercase() const;
  bool is_ascii() const;
  bool eq_ignore_ascii_case(OsStr other) const;

  // The two halves at `index`; panics unless it is a boundary.
  ::std::pair<OsStr, OsStr> split_at(usize index, Location at = Location::caller()) const {
    if (!try_check_public_boundary(bytes_, index)) [[unlikely]]
      detail::os_str_boundary_fail(index, at);
    return split_unchecked(index);
  }
  Option<::std::pair<OsStr, OsStr>> split_at_checked(usize index) const {
    if (!try_check_public_boundary(bytes_, index)) return None;
    return split_unchecked(index);
  }

  // The lossy-UTF-8 Display and the escaping Debug (header comment).
  constexpr core::str::ByteStr display() const { return core::str::ByteStr(bytes_); }

  boxed::Box<OsStr> into_box() const { return boxed::Box<OsStr>::from(*this); }

  friend bool operator==(OsStr a, OsStr b) {
    return a.len() == b.len() && (a.len() == 0 || __builtin_memcmp(a.data(), b.data(), a.len()) == 0);
  }
  // Lexicographic by bytes, a shorter prefix first.
  friend ::std::strong_ordering operator<=>(OsStr a, OsStr b) {
    const usize common = a.len() < b.len() ? a.len() : b.len();
    const int c = common == 0 ? 0 : __builtin_memcmp(a.data(), b.data(), common);
    if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    return a.len() <=> b.len();
  }

private:
  constexpr OsStr(Slice<u8> bytes, int) : bytes_(bytes) {}
  ::std::pair<OsStr, OsStr> split_unchecked(usize index) const {
    return {OsStr(Slice<u8>(data(), index), 0), OsStr(Slice<u8>(data() + index, len() - index), 0)};
  }
  Slice<u8> bytes_;
};

class [[gnu::visibility("default")]] OsString final : public core::fmt::Write {
public:
  OsString() = default;
  static OsString with_capacity(usize capacity) { return OsString(vec::Vec<u8>::with_capacity(capacity)); }
  static OsString from_vec(vec::Vec<u8> bytes) { return OsString(::std::move(bytes)); }
  static OsString from_string(string::String text) { return OsString(text.into_bytes()); }
  static OsString from(OsStr text) { return OsString(vec::Vec<u8>::from_slice(text.as_bytes())); }

  OsString(OsString && other) noexcept : core::fmt::Write(), bytes_(::std::move(other.bytes_)) {}
  OsString& operator=(OsString&& other) noexcept {
    bytes_ = ::std::move(other.bytes_);
    return *this;
  }
  OsString(const OsString&) = delete;
  OsString& operator=(const OsString&) = delete;
  ~OsString() = default;
  OsString clone() const { return OsString(bytes_.clone()); }

  OsStr as_os_str() const { return OsStr::from_bytes(bytes_.as_slice()); }
  operator OsStr() const { return as_os_str(); }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  vec::Vec<u8>& as_mut_vec() { return bytes_; }
  usize len() const { return bytes_.len(); }
  usize capacity() const { return bytes_.capacity(); }
  bool is_empty() const { return bytes_.is_empty(); }

  void push(OsStr text) { bytes_.extend_from_slice(text.as_bytes()); }
  void reserve(usize additional) { bytes_.reserve(additional); }
  void reserve_exact(usize additional) { bytes_.reserve_exact(additional); }
  void clear() { bytes_.clear(); }
  // Keeps the first `length` bytes (no-op when already shorter).
  void truncate(usize length) { bytes_.truncate(length); }
  void shrink_to_fit() { bytes_.shrink_to_fit(); }

  // The text when the bytes are valid UTF-8; otherwise this string back,
  // unchanged.
  Result<string::String, OsString> into_string();
  vec::Vec<u8> into_vec() { return ::std::move(bytes_); }
  // The bytes in a block of exactly their length; this string is left empty.
  boxed::Box<OsStr> into_boxed_os_str() {
    const boxed::RawParts<u8> parts = bytes_.into_boxed_slice().into_raw_parts();
    return boxed::Box<OsStr>::from_raw_parts(parts.ptr, parts.len);
  }

  // The text sink: appends the text.
  core::fmt::Result write_str(Str text) override {
    bytes_.extend_from_slice(text.as_bytes());
    return Ok();
  }

  friend bool operator==(const OsString& a, const OsString& b) { return a.as_os_str() == b.as_os_str(); }

private:
  friend struct boxed::ViewTraits<OsStr>;
  explicit OsString(vec::Vec<u8> && bytes) : bytes_(::std::move(bytes)) {}
  vec::Vec<u8> bytes_;
};

} // namespace vesk::alloc::ffi

namespace vesk::alloc::boxed {
inline const u8* ViewTraits<ffi::OsStr>::data(ffi::OsStr text) { return text.data(); }
inline usize ViewTraits<ffi::OsStr>::len(ffi::OsStr text) { return text.len(); }
inline ffi::OsStr ViewTraits<ffi::OsStr>::from_raw_parts(const u8* data, usize len) {
  return ffi::OsStr::from_bytes(Slice<u8>(data, len));
}
inline ffi::OsString ViewTraits<ffi::OsStr>::into_owned(vec::Vec<u8>&& exact) {
  return ffi::OsString::from_vec(::std::move(exact));
}
} // namespace vesk::alloc::boxed

namespace vesk::core::fmt {
template <> struct Debug<alloc::ffi::OsStr> {
  static Result fmt(const alloc::ffi::OsStr& text, Formatter& f) { return Debug<str::ByteStr>::fmt(text.display(), f); }
};
template <> struct Debug<alloc::ffi::OsString> {
  static Result fmt(const alloc::ffi::OsString& text, Formatter& f) {
    return Debug<str::ByteStr>::fmt(text.as_os_str().display(), f);
  }
};
} // namespace vesk::core::fmt

namespace vesk {
using alloc::ffi::OsStr;
using alloc::ffi::OsString;
} // namespace vesk

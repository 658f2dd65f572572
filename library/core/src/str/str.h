// Str: a borrowed view of text that is valid UTF-8 by construction.
//
// A Str is a pointer and a byte length; it never owns what it points at.
// Ways to make one: a string literal (checked while compiling), `from_utf8`
// on bytes (checked at run time, see str/converts.h), or the unchecked
// constructors for text the caller has already validated. `as_bytes` needs
// core/src/slice/slice.h.
//
// The searching members (contains, find, rfind, starts_with, strip_prefix,
// trim, ...) are defined with the searchers (str/find.h, str/trim.h, which
// say how they search); those that return an Option need
// core/src/option/option.h where they are called. Splitting, trimming by a
// predicate, substr_range and replacement are free functions beside them.
#pragma once

#include "core/src/mem/lifetime.h"
#include "core/src/primitive/int.h"
#include "core/src/str/slice_error.h"

#include <type_traits>

namespace vesk::core::slice {
template <class T> class Slice;
} // namespace vesk::core::slice
namespace vesk::core::option {
template <class T> class Option;
} // namespace vesk::core::option
namespace vesk::core::character {
class Char;
} // namespace vesk::core::character

namespace vesk::core::str {

class Chars;
class CharIndices;
class Lines;
class SplitWhitespace;

namespace detail {
// Compile-time UTF-8 check for literals, the same rules as `from_utf8`.
constexpr bool literal_is_utf8(const char* text, usize length) {
  usize i = 0;
  while (i < length) {
    const auto byte = static_cast<u8>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    usize width = byte >= 0xC2 && byte <= 0xDF   ? 2
                  : byte >= 0xE0 && byte <= 0xEF ? 3
                  : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                 : 0;
    if (width == 0 || i + width > length) return false;
    const auto second = static_cast<u8>(text[i + 1]);
    u8 low = 0x80, high = 0xBF;
    if (byte == 0xE0) low = 0xA0;
    if (byte == 0xED) high = 0x9F;
    if (byte == 0xF0) low = 0x90;
    if (byte == 0xF4) high = 0x8F;
    if (second < low || second > high) return false;
    for (usize k = 2; k < width; ++k)
      if ((static_cast<u8>(text[i + k]) & 0xC0) != 0x80) return false;
    i += width;
  }
  return true;
}
void string_literal_is_not_valid_utf8(); // never defined: a call is a compile error
} // namespace detail

class VESK_POINTER(char) [[gnu::visibility("default")]] Str {
public:
  constexpr Str() : ptr_(""), len_(0) {}

  // A string literal, checked for UTF-8 while compiling. The terminating NUL
  // is not part of the text.
  template <usize N> consteval Str(const char(&literal)[N]) : ptr_(literal), len_(N - 1) {
    if (!detail::literal_is_utf8(literal, N - 1)) detail::string_literal_is_not_valid_utf8();
  }

  // The caller promises that the bytes are valid UTF-8 and outlive the view.
  static Str from_utf8_unchecked(const u8* data, usize length) {
    return Str(reinterpret_cast<const char*>(data), length);
  }
  static constexpr Str from_utf8_unchecked(const char* data, usize length) { return Str(data, length); }
  // A NUL-terminated text that the compiler can see (a literal, or a
  // constant such as a type name), checked for UTF-8 while compiling. A
  // pointer known only at run time goes through `from_c_str_checked`
  // (str/converts.h) instead.
  static consteval Str from_c_literal(const char* text) {
    const usize length = __builtin_strlen(text);
    if (!detail::literal_is_utf8(text, length)) detail::string_literal_is_not_valid_utf8();
    return Str(text, length);
  }

  // A C++ string view (`std::string_view`, or any trivially copyable view
  // of chars with a traits type) of the same bytes. It borrows as this Str
  // does. The reverse is checked: `from_utf8(view)` in str/converts.h.
  template <class View>
  requires requires {
    typename View::traits_type;
  } && ::std::is_trivially_copyable_v<View> && ::std::is_same_v<typename View::value_type, char> &&
      ::std::is_constructible_v<View, const char*, usize>
  constexpr operator View() const { return View(ptr_, len_); }

  const u8* data() const { return reinterpret_cast<const u8*>(ptr_); }
  constexpr const char* char_data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  const u8* begin() const { return data(); }
  const u8* end() const { return data() + len_; }

  template <class Byte = u8> slice::Slice<Byte> as_bytes() const { return slice::Slice<Byte>(data(), len_); }

  // True at 0, at the end, and before every byte that is not a UTF-8
  // continuation byte.
  constexpr bool is_char_boundary(usize index) const {
    if (index == 0 || index == len_) return true;
    return index < len_ && static_cast<signed char>(ptr_[index]) >= -0x40;
  }

  // The text of bytes [begin, end). Panics with the caller's location
  // (str/slice_error.h) unless begin <= end <= len() and both are character
  // boundaries; in constant evaluation such a slice does not compile. Needs
  // core/src/panic/location.h where it is called.
  template <class At = panic::Location> constexpr Str substr(usize begin, usize end, At at = At::caller()) const {
    // The first byte of valid text is never a continuation byte, so only an
    // index at the end needs no load; begin <= end <= len() keeps both loads
    // inside the text.
    if (end > len_ || begin > end || (begin != len_ && static_cast<signed char>(ptr_[begin]) < -0x40) ||
        (end != len_ && static_cast<signed char>(ptr_[end]) < -0x40)) [[unlikely]] {
      if (__builtin_is_constant_evaluated()) slice_error_fail_ct(at);
      slice_error_fail(*this, begin, end, at);
    }
    return Str(ptr_ + begin, end - begin);
  }

  friend constexpr bool operator==(Str a, Str b) {
    if (a.len_ != b.len_) return false;
    for (usize i = 0; i < a.len_; ++i)
      if (a.ptr_[i] != b.ptr_[i]) return false;
    return true;
  }

  // Bytewise three-way comparison: negative, zero or positive; a prefix
  // sorts before the longer text.
  constexpr int compare(Str other) const {
    const usize common = len_ < other.len_ ? len_ : other.len_;
    for (usize i = 0; i < common; ++i)
      if (ptr_[i] != other.ptr_[i]) return static_cast<u8>(ptr_[i]) < static_cast<u8>(other.ptr_[i]) ? -1 : 1;
    return len_ < other.len_ ? -1 : len_ > other.len_ ? 1 : 0;
  }

  // Walking the text (str/iter.h): its characters from either end, the
  // characters with their byte offsets, the bytes, the lines (split at
  // "\n", a "\r" before it dropped, no empty last line) and the pieces
  // between runs of White_Space.
  template <class Iter = Chars> Iter chars() const;
  template <class Iter = CharIndices> Iter char_indices() const;
  template <class Bytes = slice::Slice<u8>> Bytes bytes() const { return Bytes(data(), len_); }
  template <class Iter = Lines> Iter lines() const;
  template <class Iter = SplitWhitespace> Iter split_whitespace() const;

  // Searching (str/find.h): whether `needle` occurs, and the start of its
  // first or last occurrence.
  bool contains(Str needle) const;
  bool contains(character::Char needle) const;
  template <class Opt = option::Option<usize>> Opt find(Str needle) const;
  template <class Opt = option::Option<usize>> Opt find(const character::Char& needle) const;
  template <class Opt = option::Option<usize>> Opt rfind(Str needle) const;
  template <class Opt = option::Option<usize>> Opt rfind(const character::Char& needle) const;

  // Affixes and trimming (str/trim.h).
  bool starts_with(Str prefix) const;
  bool ends_with(Str suffix) const;
  template <class Opt = option::Option<Str>> Opt strip_prefix(Str prefix) const;
  template <class Opt = option::Option<Str>> Opt strip_suffix(Str suffix) const;
  // Without leading and trailing White_Space.
  Str trim() const;
  Str trim_start() const;
  Str trim_end() const;
  // Without every leading (trailing) repetition of the text.
  Str trim_start_matches(Str prefix) const;
  Str trim_end_matches(Str suffix) const;

private:
  constexpr Str(const char* data, usize length) : ptr_(data), len_(length) {}
  const char* ptr_;
  usize len_;
};

namespace detail {
// The positions behind the Option-returning members: NOT_FOUND when the
// needle does not occur.
inline constexpr usize NOT_FOUND = ~usize{0};
[[gnu::visibility("default")]] usize find_index(Str haystack, Str needle);
[[gnu::visibility("default")]] usize find_index(Str haystack, const character::Char& needle);
[[gnu::visibility("default")]] usize rfind_index(Str haystack, Str needle);
[[gnu::visibility("default")]] usize rfind_index(Str haystack, const character::Char& needle);
} // namespace detail

template <class Opt> Opt Str::find(Str needle) const {
  const usize index = detail::find_index(*this, needle);
  return index == detail::NOT_FOUND ? Opt() : Opt(index);
}
template <class Opt> Opt Str::find(const character::Char& needle) const {
  const usize index = detail::find_index(*this, needle);
  return index == detail::NOT_FOUND ? Opt() : Opt(index);
}
template <class Opt> Opt Str::rfind(Str needle) const {
  const usize index = detail::rfind_index(*this, needle);
  return index == detail::NOT_FOUND ? Opt() : Opt(index);
}
template <class Opt> Opt Str::rfind(const character::Char& needle) const {
  const usize index = detail::rfind_index(*this, needle);
  return index == detail::NOT_FOUND ? Opt() : Opt(index);
}
template <class Opt> Opt Str::strip_prefix(Str prefix) const {
  if (!starts_with(prefix)) return Opt();
  return Opt(Str(ptr_ + prefix.len_, len_ - prefix.len_));
}
template <class Opt> Opt Str::strip_suffix(Str suffix) const {
  if (!ends_with(suffix)) return Opt();
  return Opt(Str(ptr_, len_ - suffix.len_));
}

} // namespace vesk::core::str

namespace vesk {
using core::str::Str;
} // namespace vesk

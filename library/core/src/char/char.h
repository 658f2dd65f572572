// Char: a Unicode scalar value (0 to 0x10FFFF, surrogates excluded).
//
// The type guarantees its value is a scalar value: `from_u32` checks, the
// literal constructor checks while compiling, `from_u32_unchecked` is for
// callers that already know. Encoding to UTF-8 writes into a caller's buffer.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

#include <compare>

namespace vesk::core::option {
template <class T> class Option;
} // namespace vesk::core::option

namespace vesk::core::character {

namespace detail {
void character_literal_is_not_a_scalar_value(); // never defined: a call is a compile error
} // namespace detail

inline constexpr u32 MAX_SCALAR = 0x10FFFF;

constexpr bool is_scalar_value(u32 value) { return value <= MAX_SCALAR && (value < 0xD800 || value > 0xDFFF); }

class Char {
public:
  consteval Char(char32_t literal) : value_(static_cast<u32>(literal)) {
    if (!is_scalar_value(value_)) detail::character_literal_is_not_a_scalar_value();
  }
  static constexpr Char from_u32_unchecked(u32 value) { return Char(value, 0); }
  // The character, or none for a surrogate or a value above 0x10FFFF.
  template <class Opt = option::Option<Char>> static constexpr Opt from_u32(u32 value) {
    if (!is_scalar_value(value)) return Opt();
    return Opt(Char(value, 0));
  }

  constexpr u32 to_u32() const { return value_; }
  constexpr bool is_ascii() const { return value_ < 0x80; }

  // Bytes of the UTF-8 encoding: 1 to 4.
  constexpr usize len_utf8() const { return value_ < 0x80 ? 1 : value_ < 0x800 ? 2 : value_ < 0x10000 ? 3 : 4; }

  // Writes the UTF-8 encoding at the start of `buffer` (at least 4 bytes)
  // and returns it as text.
  str::Str encode_utf8(u8* buffer) const {
    const usize length = encode_utf8_raw(value_, buffer);
    return str::Str::from_utf8_unchecked(buffer, length);
  }
  static constexpr usize encode_utf8_raw(u32 code, u8* out) {
    if (code < 0x80) {
      out[0] = static_cast<u8>(code);
      return 1;
    }
    if (code < 0x800) {
      out[0] = static_cast<u8>(0xC0 | (code >> 6));
      out[1] = static_cast<u8>(0x80 | (code & 0x3F));
      return 2;
    }
    if (code < 0x10000) {
      out[0] = static_cast<u8>(0xE0 | (code >> 12));
      out[1] = static_cast<u8>(0x80 | ((code >> 6) & 0x3F));
      out[2] = static_cast<u8>(0x80 | (code & 0x3F));
      return 3;
    }
    out[0] = static_cast<u8>(0xF0 | (code >> 18));
    out[1] = static_cast<u8>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<u8>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<u8>(0x80 | (code & 0x3F));
    return 4;
  }

  friend constexpr bool operator==(Char a, Char b) { return a.value_ == b.value_; }
  friend constexpr auto operator<=>(Char a, Char b) { return a.value_ <=> b.value_; }

private:
  constexpr Char(u32 value, int) : value_(value) {}
  u32 value_;
};
static_assert(sizeof(Char) == 4);

} // namespace vesk::core::character

namespace vesk {
using core::character::Char;
} // namespace vesk

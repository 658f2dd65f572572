// Conversions between characters, integers and text, with their errors.
//
// try_from_u32: an integer to a character, failing for surrogates and values
// above 0x10FFFF. from_u8: a byte to the character of the same value, which
// always exists. try_to_u8: a character to a byte, failing above 0xFF.
// parse_char: text that is exactly one character. Nothing allocates or
// panics; the errors are in char/errors.h.
#pragma once

#include "core/src/char/char.h"
#include "core/src/char/errors.h"
#include "core/src/result/result.h"
#include "core/src/str/str.h"

namespace vesk::core::character {

// The character of scalar value `value`, or CharTryFromError for a surrogate
// (0xD800 to 0xDFFF) or a value above 0x10FFFF.
constexpr result::Result<Char, CharTryFromError> try_from_u32(u32 value) {
  if (!is_scalar_value(value)) return result::Err(CharTryFromError{});
  return result::Ok(Char::from_u32_unchecked(value));
}

// U+0000 to U+00FF: every byte value is a scalar value.
constexpr Char from_u8(u8 value) { return Char::from_u32_unchecked(value); }

// The character's value as a byte, or TryFromCharError above U+00FF.
constexpr result::Result<u8, TryFromCharError> try_to_u8(Char c) {
  if (c.to_u32() > 0xFF) return result::Err(TryFromCharError{});
  return result::Ok(static_cast<u8>(c.to_u32()));
}

// The one character of `text`; ParseCharError of kind EmptyString for empty
// text, TooManyChars for text of two characters or more.
[[gnu::visibility("default")]] result::Result<Char, ParseCharError> parse_char(str::Str text);

} // namespace vesk::core::character

// The decimal grammar and the special values.
//
//   number   = digits [ "." [ digits ] ] [ exponent ] | "." digits [ exponent ]
//   exponent = ( "e" | "E" ) [ "+" | "-" ] digits
//   special  = "inf" | "infinity" | "nan"        (any letter case)
//
// The sign has been taken off by the caller. Nothing may follow the
// literal: no white space, no other byte. Both functions read only inside
// [s, end).
#pragma once

#include "core/src/num/dec2flt/decimal_number.h"
#include "core/src/num/dec2flt/digits.h"
#include "core/src/num/dec2flt/float_format.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

namespace detail {

// Accumulates the digits at s with wrapping arithmetic (only the first 19
// significant digits are used when there are more); returns the end of
// the digit run.
[[gnu::always_inline]] inline const u8* parse_digits(const u8* s, const u8* end, u64& mantissa) {
  while (end - s >= 8) {
    const u64 word = read_u64(s);
    if (!is_8digits(word)) break;
    mantissa = mantissa * 100000000 + parse_8digits(word);
    s += 8;
  }
  while (s != end && is_digit(*s)) {
    mantissa = mantissa * 10 + static_cast<u64>(*s - '0');
    ++s;
  }
  return s;
}

// The smallest 19-digit integer: below it another digit still fits in u64.
inline constexpr u64 MIN_19DIGIT_INT = 1000000000000000000;

// Appends digits from [s, end) while the mantissa has fewer than 19
// significant digits; returns where it stopped.
inline const u8* parse_19digits(const u8* s, const u8* end, u64& mantissa) {
  while (s != end && mantissa < MIN_19DIGIT_INT) {
    mantissa = mantissa * 10 + static_cast<u64>(*s - '0');
    ++s;
  }
  return s;
}

// Case-insensitive comparison with a lower-case ASCII word of the same
// length. Setting bit 5 folds exactly the upper-case letters onto the
// lower-case ones, so no other byte can match a letter.
constexpr bool equals_lower(const u8* s, const char* word, usize length) {
  for (usize k = 0; k < length; ++k)
    if ((s[k] | 0x20) != static_cast<u8>(word[k])) return false;
  return true;
}

} // namespace detail

// The literal in [s, end) as mantissa and exponent, or None when the text
// does not match the grammar.
[[gnu::always_inline]] inline Option<DecimalNumber> parse_number(const u8* s, const u8* end, bool negative) {
  const u8* const start = s;
  u64 mantissa = 0;
  s = detail::parse_digits(s, end, mantissa);
  const u8* const int_end = s;
  i64 n_digits = s - start;
  i64 exponent = 0;
  const u8* frac_start = s;
  if (s != end && *s == '.') {
    ++s;
    frac_start = s;
    s = detail::parse_digits(s, end, mantissa);
    exponent = -(s - frac_start);
    n_digits += s - frac_start;
  }
  const u8* const frac_end = s;
  if (n_digits == 0) return None;

  i64 exp_number = 0;
  if (s != end && (*s | 0x20) == 'e') {
    ++s;
    bool negative_exponent = false;
    if (s != end && (*s == '-' || *s == '+')) {
      negative_exponent = *s == '-';
      ++s;
    }
    if (s == end || !is_digit(*s)) return None;
    // Saturating, so that no number of digits can overflow it.
    while (s != end && is_digit(*s)) {
      if (exp_number < EXPONENT_LIMIT) exp_number = 10 * exp_number + (*s - '0');
      ++s;
    }
    if (negative_exponent) exp_number = -exp_number;
  }
  if (s != end) return None;
  exponent += exp_number;

  bool many_digits = false;
  if (n_digits > 19) [[unlikely]] {
    // Leading zeros (and the point among them) are not significant.
    for (const u8* p = start; p != frac_end && (*p == '0' || *p == '.'); ++p) n_digits -= *p == '0';
    if (n_digits > 19) {
      // Keep the first 19 significant digits; the value lies between that
      // mantissa and the next one up.
      many_digits = true;
      mantissa = 0;
      const u8* p = detail::parse_19digits(start, int_end, mantissa);
      if (mantissa >= detail::MIN_19DIGIT_INT) {
        exponent = int_end - p; // integer digits dropped
      } else {
        p = detail::parse_19digits(frac_start, frac_end, mantissa);
        exponent = -(p - frac_start);
      }
      exponent += exp_number;
    }
  }
  return DecimalNumber{exponent, mantissa, negative, many_digits};
}

// Infinity or NaN for "inf", "infinity" or "nan" in any case, with the
// sign applied (a negative NaN has its sign bit set); None for any other
// text.
template <class F> Option<F> parse_inf_nan(const u8* s, const u8* end, bool negative) {
  using Format = FloatFormat<F>;
  using Bits = typename Format::Bits;
  constexpr i32 M = Format::MANTISSA_EXPLICIT_BITS;
  const Bits sign = negative ? static_cast<Bits>(Bits{1} << Format::SIGN_INDEX) : Bits{0};
  const Bits infinity = static_cast<Bits>(static_cast<Bits>(Format::INFINITE_POWER) << M);
  const Bits quiet_nan = static_cast<Bits>(infinity | (Bits{1} << (M - 1)));
  const usize length = static_cast<usize>(end - s);
  if (length == 3) {
    if (detail::equals_lower(s, "inf", 3)) return Format::from_bits(static_cast<Bits>(sign | infinity));
    if (detail::equals_lower(s, "nan", 3)) return Format::from_bits(static_cast<Bits>(sign | quiet_nan));
  } else if (length == 8 && detail::equals_lower(s, "infinity", 8)) {
    return Format::from_bits(static_cast<Bits>(sign | infinity));
  }
  return None;
}

} // namespace vesk::core::num::dec2flt

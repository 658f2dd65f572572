// Float to decimal text: from a decoded value to a Formatted (a sign and a
// short list of parts) in fixed or exponential notation, shortest or with
// a number of fractional digits.
//
// The caller provides the digit buffer and the part array; the Formatted
// borrows both (and static text), so it lives no longer than they do.
// Nothing allocates.
//
// - to_shortest_str: fixed notation with the shortest round-trip digits and
//   at least `frac_digits` fractional digits (zeros appended).
// - to_shortest_exp_str: d[.ddd]e<exp> with the shortest digits.
// - to_exact_fixed_str: exactly `frac_digits` fractional digits, rounded
//   half to even (a value that rounds to nothing prints as zero with its
//   sign).
// - to_exact_exp_str: exactly `frac_digits` digits after the first, rounded
//   half to even; digits beyond what the value carries are zeros.
//
// NaN is "NaN" with no sign, infinity "inf"; a set sign bit gives "-"
// (negative zero included); a clear one gives "+" when `sign_plus`.
#pragma once

#include "core/src/fmt/parts.h"
#include "core/src/num/flt2dec/decoder.h"
#include "core/src/num/flt2dec/strategy.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::core::num::flt2dec {

// The exact-mode digit buffer: enough for every digit of every binary64.
inline constexpr usize MAX_EXACT_BUF_LEN = 1024;

// An upper bound of the significant digits of any mant * 2^exp with mant
// below 2^64: 21 + exp * (5 if exp >= 0 else -12) / 16.
constexpr usize estimate_max_buf_len(i16 exp) {
  const i32 scaled = static_cast<i32>(exp) * (exp < 0 ? -12 : 5);
  return 21 + static_cast<usize>(scaled / 16);
}

enum class Letter : u8 { Lower, Upper };

// Lays out the digits `buf` (first digit not '0') with exponent `exp`
// (0.d1d2... * 10^exp) in fixed notation with at least `frac_digits`
// fractional digits. Needs 4 parts; returns the ones used.
[[gnu::visibility("default")]] Slice<fmt::numfmt::Part> digits_to_dec_str(Slice<u8> buf, i16 exp, usize frac_digits,
                                                                          SliceMut<fmt::numfmt::Part> parts);

// Lays out the digits in exponential notation, d[.ddd][000]e[-]n, with at
// least `frac_digits` digits after the first. Needs 6 parts.
[[gnu::visibility("default")]] Slice<fmt::numfmt::Part>
digits_to_exp_str(Slice<u8> buf, i16 exp, usize frac_digits, Letter letter, SliceMut<fmt::numfmt::Part> parts);

// The same text as digits_to_dec_str and digits_to_exp_str, laid out in
// place around digits already in a text buffer, for callers that send it
// to a sink in one piece: the digit generator writes the digits at
// text[DIGITS_AT, DIGITS_AT + len), and the layout moves as few of them as
// it can (the first one, or the fraction, or all of them past leading
// zeros). The text is then text[start, start + len), and start >= 1, so a
// sign fits before it.
//
// The layouts store whole words past the end of the text, so they need
// TEXT_SLACK bytes of room beyond it (and DIGITS_AT before it): they return
// a span of length 0 (and the buffer holds nothing meaningful) when the
// text and that room do not fit. The digits must start with a non-zero
// digit (the same assertion as the part layouts).
inline constexpr usize DIGITS_AT = 2;
inline constexpr usize TEXT_SLACK = 16;
struct TextSpan {
  usize start;
  usize len;
};
[[gnu::visibility("default")]] TextSpan lay_out_dec_str(SliceMut<u8> text, usize len, i16 exp, usize frac_digits);
[[gnu::visibility("default")]] TextSpan lay_out_exp_str(SliceMut<u8> text, usize len, i16 exp, usize frac_digits,
                                                        Letter letter);

namespace detail {

// Eight zeros per store: up to 7 bytes past the run are overwritten, which
// the slack covers.
inline u8* put_zeros(u8* dst, usize count) {
  for (usize i = 0; i < count; i += 8) __builtin_memcpy(dst + i, "00000000", 8);
  return dst + count;
}

// The digits of an exponent: below 1000 (every binary64 one) the three
// decimal digits are packed into one word and the leading zeros shifted
// out, so the digit count costs no branch; one store of four bytes.
u8* put_long_exponent(u8* dst, u16 value);
inline u8* put_exponent(u8* dst, u16 value) {
  if (value >= 1000) [[unlikely]]
    return put_long_exponent(dst, value);
  const u32 tens = value / 10u;
  const u32 word = (u32{'0'} + tens / 10u) | (u32{'0'} + tens % 10u) << 8 | (u32{'0'} + value % 10u) << 16;
  const usize count = 1 + (value >= 10 ? 1 : 0) + (value >= 100 ? 1 : 0);
  const u32 shown = word >> (8 * (3 - count));
  __builtin_memcpy(dst, &shown, 4);
  return dst + count;
}

// lay_out_exp_str once its checks have passed, inline for the shortest
// path, which meets them by construction (with no fractional digits the
// zeros go away).
inline TextSpan exp_text(u8* text, usize len, i16 exp, usize frac_digits, Letter letter) {
  u8* const digits = text + DIGITS_AT;
  // The first digit moves one place left and the point takes its place;
  // the other digits stay where they are. A single digit has no point:
  // the exponent's letter then lands on it.
  u8* const start = digits - 1;
  start[0] = digits[0];
  digits[0] = '.';
  u8* end = digits + len;
  if (frac_digits > len - 1) [[unlikely]]
    end = put_zeros(end, frac_digits - (len - 1));
  else if (len == 1)
    end = digits;
  // 0.d1d2... * 10^exp is d1.d2... * 10^(exp - 1).
  const i32 shown = static_cast<i32>(exp) - 1;
  end[0] = letter == Letter::Upper ? 'E' : 'e';
  end[1] = '-';
  end += shown < 0 ? 2 : 1;
  end = put_exponent(end, static_cast<u16>(shown < 0 ? -shown : shown));
  return TextSpan{static_cast<usize>(start - text), static_cast<usize>(end - start)};
}

} // namespace detail

// The buffers of one conversion: the digits and the parts.
struct ShortestBuffers {
  u8 digits[MAX_SIG_DIGITS];
  fmt::numfmt::Part parts[6] = {fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0),
                                fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0)};
};
struct ExactBuffers {
  u8 digits[MAX_EXACT_BUF_LEN];
  fmt::numfmt::Part parts[6] = {fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0),
                                fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0), fmt::numfmt::Part::zero(0)};
};

[[gnu::visibility("default")]] fmt::numfmt::Formatted to_shortest_str(const Decoded& value, bool sign_plus,
                                                                      usize frac_digits, ShortestBuffers& buffers);
[[gnu::visibility("default")]] fmt::numfmt::Formatted to_shortest_exp_str(const Decoded& value, bool sign_plus,
                                                                          Letter letter, ShortestBuffers& buffers);
[[gnu::visibility("default")]] fmt::numfmt::Formatted to_exact_fixed_str(const Decoded& value, bool sign_plus,
                                                                         usize frac_digits, ExactBuffers& buffers);
[[gnu::visibility("default")]] fmt::numfmt::Formatted
to_exact_exp_str(const Decoded& value, bool sign_plus, usize frac_digits, Letter letter, ExactBuffers& buffers);

} // namespace vesk::core::num::flt2dec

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

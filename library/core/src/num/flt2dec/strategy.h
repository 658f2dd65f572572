// The digit generators: shortest round-trip digits and exactly rounded
// digits of a decoded float, by Grisu (64-bit arithmetic; it may decline)
// and Dragon (big integers; always answers).
//
// Every generator writes ASCII digits d1 d2 ... dn at the start of `buf` and
// returns n and the decimal exponent k: the value is 0.d1d2...dn * 10^k.
//
// Shortest: the fewest digits that read back as the value (the decimals in
// its rounding interval), and of those the closest to it; an exact tie
// between two rounds up. Requires mant > 0, minus > 0, plus > 0,
// mant + plus without overflow, mant >= minus and a buffer of at least
// MAX_SIG_DIGITS bytes (Grisu also mant + plus < 2^61).
//
// Exact: the value rounded half to even to `buf.len()` significant digits,
// and never below 10^limit: at most k - limit digits. When k <= limit the
// value rounds to 0 or to 10^limit at that position: no digit (0) or the
// single digit "1" with exponent limit + 1. Requires mant > 0 and a
// non-empty buffer (Grisu also mant < 2^61).
//
// Violated requirements panic with "assertion failed: ..." messages; the
// float formatter never violates them. Nothing allocates.
#pragma once

#include "core/src/num/flt2dec/decoder.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::core::num::flt2dec {

// The longest shortest-digit string of a binary64 value.
inline constexpr usize MAX_SIG_DIGITS = 17;

struct Digits {
  usize len;
  i16 exp;
};

namespace grisu {
[[gnu::visibility("default")]] Option<Digits> format_shortest_opt(const DecodedFloat& d, SliceMut<u8> buf);
[[gnu::visibility("default")]] Option<Digits> format_exact_opt(const DecodedFloat& d, SliceMut<u8> buf, i16 limit);
// format_shortest_opt with a decline reported as zero digits: a result of
// 16 bytes comes back in two registers, where the Option goes through
// memory, which matters on the hot path of every shortest conversion.
Digits format_shortest_or_decline(const DecodedFloat& d, SliceMut<u8> buf);
// The same without checking the requirements, for a value straight from
// the decoder of a binary16, binary32 or binary64 and a buffer of at least
// MAX_SIG_DIGITS bytes, which meet them by construction (the significand
// of a decoded value has at most 55 bits).
Digits format_decoded_shortest_or_decline(const DecodedFloat& d, SliceMut<u8> buf);
} // namespace grisu

// Exact digits for values with an integer part below 2^128 and at most 120
// fraction bits; None for the others. Always the answer Dragon gives.
namespace small_exact {
[[gnu::visibility("default")]] Option<Digits> format_exact_opt(const DecodedFloat& d, SliceMut<u8> buf, i16 limit);

// The longest text of format_fixed, and the most fractional digits it
// takes.
inline constexpr usize MAX_FIXED_FRAC_DIGITS = 19;
inline constexpr usize MAX_FIXED_LEN = 20 + 1 + MAX_FIXED_FRAC_DIGITS;

// The fixed notation of the value with exactly `frac_digits` fractional
// digits, rounded half to even ("123.456000", "0.000"), written so that it
// ends at the end of `out` (at least MAX_FIXED_LEN bytes); the index where
// it starts. None unless the
// integer part is below 2^64, the value has at most 60 fraction bits and
// frac_digits is at most MAX_FIXED_FRAC_DIGITS: the text the general path
// would write, from one multiplication.
[[gnu::visibility("default")]] Option<usize> format_fixed(const DecodedFloat& d, usize frac_digits, SliceMut<u8> out);
} // namespace small_exact

namespace dragon {
[[gnu::visibility("default")]] Digits format_shortest(const DecodedFloat& d, SliceMut<u8> buf);
[[gnu::visibility("default")]] Digits format_exact(const DecodedFloat& d, SliceMut<u8> buf, i16 limit);
} // namespace dragon

// Grisu, and Dragon where Grisu declines. Exact digits of values that fit
// 128-bit arithmetic come from small_exact, which never declines.
[[gnu::visibility("default")]] Digits format_shortest(const DecodedFloat& d, SliceMut<u8> buf);
// format_shortest inline for the formatter's hot path, one call less, and
// with the preconditions of format_decoded_shortest_or_decline.
inline Digits shortest_digits_of_decoded(const DecodedFloat& d, SliceMut<u8> buf) {
  const Digits fast = grisu::format_decoded_shortest_or_decline(d, buf);
  if (fast.len != 0) [[likely]]
    return fast;
  return dragon::format_shortest(d, buf);
}
[[gnu::visibility("default")]] Digits format_exact(const DecodedFloat& d, SliceMut<u8> buf, i16 limit);

// Adds one unit in the last place of the decimal digits `digits`. When
// they were all nines they become 1 followed by zeros, and the digit to
// append after them (the string has gained a place) is returned: '0', or
// '1' for an empty string. None when nothing carries out.
[[gnu::visibility("default")]] Option<u8> round_up(SliceMut<u8> digits);

namespace detail {
// Panics with `message` (an "assertion failed: ..." text) at `at`.
[[noreturn, gnu::cold]] void assertion_failed(const char* message, panic::Location at = panic::Location::caller());
// Panics naming the first requirement of the shortest generators that
// fails (the buffer length when `d` meets all of its own).
[[noreturn, gnu::cold]] void shortest_requirements_failed(const DecodedFloat& d);
// The common requirements of the shortest generators, inline: the test is
// a few comparisons on every conversion, the report is out of line.
inline void check_shortest_requirements(const DecodedFloat& d, usize buf_len) {
  u64 sum;
  if (d.mant == 0 || d.minus == 0 || d.plus == 0 || __builtin_add_overflow(d.mant, d.plus, &sum) || d.mant < d.minus ||
      buf_len < MAX_SIG_DIGITS) [[unlikely]]
    shortest_requirements_failed(d);
}
} // namespace detail

} // namespace vesk::core::num::flt2dec

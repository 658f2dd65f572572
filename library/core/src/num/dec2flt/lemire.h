// The Eisel-Lemire step: w * 10^q rounded to the nearest F, from one or two
// 64x64-bit products with a 128-bit power of five.
//
// The result is a biased exponent and the explicit mantissa bits
// (BiasedFp). When the truncated product cannot decide the rounding, the
// exponent is negative and the caller falls back to the big-decimal path.
#pragma once

#include "core/src/num/dec2flt/float_format.h"
#include "core/src/num/dec2flt/power_of_five.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

// A binary value as its explicit mantissa bits `f` and its biased exponent
// `e` (the encoding's exponent field); e < 0 means "not determined".
struct BiasedFp {
  u64 f;
  i32 e;
  friend constexpr bool operator==(const BiasedFp&, const BiasedFp&) = default;
};

namespace detail {

// floor(q * log2(10)) + 63, for |q| < 1400: 217706 / 2^16 is log2(10)
// closely enough over that range.
constexpr i32 power(i32 q) { return ((q * (152170 + 65536)) >> 16) + 63; }

struct U128 {
  u64 lo;
  u64 hi;
};

[[gnu::always_inline]] inline U128 full_multiplication(u64 a, u64 b) {
  const u128 product = static_cast<u128>(a) * b;
  return {static_cast<u64>(product), static_cast<u64>(product >> 64)};
}

// The high 128 bits of w * 5^q, exact in the top `precision` bits unless the
// bits below them are all ones. The second product with the table's lower
// half is needed only then.
[[gnu::always_inline]] inline U128 compute_product_approx(i64 q, u64 w, i32 precision) {
  const u64 mask = precision < 64 ? ~u64{0} >> precision : ~u64{0};
  const PowerOfFive& power5 = POWER_OF_FIVE_128[q - SMALLEST_POWER_OF_FIVE];
  U128 first = full_multiplication(w, power5.hi);
  if ((first.hi & mask) == mask) {
    const U128 second = full_multiplication(w, power5.lo);
    first.lo += second.hi;
    if (second.hi > first.lo) ++first.hi;
  }
  return first;
}

} // namespace detail

// w * 10^q as F. w is the decimal mantissa (any 64-bit value), q the decimal
// exponent.
template <class F> [[gnu::always_inline]] inline BiasedFp compute_float(i64 q, u64 w) {
  using Format = FloatFormat<F>;
  constexpr i32 M = Format::MANTISSA_EXPLICIT_BITS;
  constexpr BiasedFp ZERO{0, 0};
  constexpr BiasedFp INFINITY_FP{0, Format::INFINITE_POWER};
  constexpr BiasedFp UNDETERMINED{0, -1};

  if (w == 0 || q < Format::SMALLEST_POWER_OF_TEN) return ZERO;
  if (q > Format::LARGEST_POWER_OF_TEN) return INFINITY_FP;
  const i32 lz = __builtin_clzll(w);
  w <<= lz;
  const detail::U128 product = detail::compute_product_approx(q, w, M + 3);
  // All ones below the kept bits: the truncated tail of 5^q may carry into
  // them. For 5^q exact in 128 bits (0 <= q <= 55) or rounded up closely
  // enough (-27 <= q < 0) the product is still decided.
  if (product.lo == ~u64{0} && (q < -27 || q > 55)) return UNDETERMINED;

  const i32 upperbit = static_cast<i32>(product.hi >> 63);
  const i32 shift = upperbit + 64 - M - 3;
  u64 mantissa = product.hi >> shift;
  i32 power2 = detail::power(static_cast<i32>(q)) + upperbit - lz - Format::MINIMUM_EXPONENT;

  if (power2 <= 0) {
    // A subnormal (or zero): shift down to the subnormal position, then
    // round half up on the one extra bit kept.
    if (-power2 + 1 >= 64) return ZERO;
    const i32 drop = -power2 + 1;
    // What looks like an exact tie cannot be rounded half up: binary16
    // subnormal midpoints have as few as 18 digits and so reach this
    // point exactly. The big-decimal path rounds them to even.
    if (((mantissa >> drop) & 1) != 0 && (mantissa & ((u64{1} << drop) - 1)) == 0 && (mantissa << shift) == product.hi)
      return UNDETERMINED;
    mantissa >>= drop;
    mantissa += mantissa & 1;
    mantissa >>= 1;
    // Rounding up may reach the smallest normal value.
    return BiasedFp{mantissa, mantissa >= (u64{1} << M) ? 1 : 0};
  }

  // An exact halfway case: nothing was lost below the kept bits (the low
  // product is at most 1 and the shifted-out bits are zero) and the two
  // lowest kept bits are 01. Only decimal exponents in the type's
  // round-to-even window can produce one; there the tie goes to even.
  if (product.lo <= 1 && q >= Format::MIN_EXPONENT_ROUND_TO_EVEN && q <= Format::MAX_EXPONENT_ROUND_TO_EVEN &&
      (mantissa & 3) == 1 && (mantissa << shift) == product.hi)
    mantissa &= ~u64{1};
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (u64{2} << M)) {
    mantissa = u64{1} << M;
    ++power2;
  }
  mantissa &= ~(u64{1} << M);
  if (power2 >= Format::INFINITE_POWER) return INFINITY_FP;
  return BiasedFp{mantissa, power2};
}

} // namespace vesk::core::num::dec2flt

#include "core/src/num/dec2flt/slow.h"

#include "core/src/num/dec2flt/decimal_seq.h"
#include "core/src/num/dec2flt/float_format.h"

namespace vesk::core::num::dec2flt {

namespace {

// The largest power of two not above 10^n, as a shift, for n < 19: a right
// shift by it keeps the value at least 1/10 of what it was, so the
// decimal point moves down without the number vanishing.
constexpr u8 POWERS[] = {0, 3, 6, 9, 13, 16, 19, 23, 26, 29, 33, 36, 39, 43, 46, 49, 53, 56, 59};

constexpr u32 get_shift(usize n) { return n < sizeof(POWERS) ? POWERS[n] : DecimalSeq::MAX_SHIFT; }

} // namespace

template <class F> BiasedFp parse_long_mantissa(const u8* s, const u8* end) {
  using Format = FloatFormat<F>;
  constexpr i32 M = Format::MANTISSA_EXPLICIT_BITS;
  constexpr BiasedFp ZERO{0, 0};
  constexpr BiasedFp INFINITY_FP{0, Format::INFINITE_POWER};

  DecimalSeq d = parse_decimal_seq(s, end);
  // Below 10^-324 or from 10^310 on, every type is zero or infinite.
  if (d.num_digits == 0 || d.decimal_point < -324) return ZERO;
  if (d.decimal_point >= 310) return INFINITY_FP;

  i32 exp2 = 0;
  while (d.decimal_point > 0) {
    const u32 shift = get_shift(static_cast<usize>(d.decimal_point));
    d.right_shift(shift);
    if (d.decimal_point < -DecimalSeq::DECIMAL_POINT_RANGE) return ZERO;
    exp2 += static_cast<i32>(shift);
  }
  // Up into [1/2, 1): the first digit after the point at least 5.
  while (d.decimal_point <= 0) {
    u32 shift;
    if (d.decimal_point == 0) {
      if (d.digits[0] >= 5) break;
      shift = d.digits[0] < 2 ? 2 : 1;
    } else {
      shift = get_shift(static_cast<usize>(-d.decimal_point));
    }
    d.left_shift(shift);
    if (d.decimal_point > DecimalSeq::DECIMAL_POINT_RANGE) return INFINITY_FP;
    exp2 -= static_cast<i32>(shift);
  }
  // The value is in [1/2, 1); the encoding's mantissa is in [1, 2).
  --exp2;
  while (Format::MINIMUM_EXPONENT + 1 > exp2) {
    u32 n = static_cast<u32>(Format::MINIMUM_EXPONENT + 1 - exp2);
    if (n > DecimalSeq::MAX_SHIFT) n = DecimalSeq::MAX_SHIFT;
    d.right_shift(n);
    exp2 += static_cast<i32>(n);
  }
  if (exp2 - Format::MINIMUM_EXPONENT >= Format::INFINITE_POWER) return INFINITY_FP;

  // The hidden bit and the explicit ones become the integer part.
  d.left_shift(M + 1);
  u64 mantissa = d.round();
  if (mantissa >= (u64{1} << (M + 1))) {
    // Rounding carried into the next power of two: one bit fewer.
    d.right_shift(1);
    ++exp2;
    mantissa = d.round();
    if (exp2 - Format::MINIMUM_EXPONENT >= Format::INFINITE_POWER) return INFINITY_FP;
  }
  i32 power2 = exp2 - Format::MINIMUM_EXPONENT;
  if (mantissa < (u64{1} << M)) --power2; // subnormal
  mantissa &= (u64{1} << M) - 1;
  return BiasedFp{mantissa, power2};
}

template BiasedFp parse_long_mantissa<f64>(const u8*, const u8*);
template BiasedFp parse_long_mantissa<f32>(const u8*, const u8*);
template BiasedFp parse_long_mantissa<f16>(const u8*, const u8*);

} // namespace vesk::core::num::dec2flt

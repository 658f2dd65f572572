// FloatFormat<F>: what decimal-to-binary conversion needs to know about a
// binary format (binary16, binary32, binary64).
//
// The constants describe the encoding and the three tiers of the parser:
// the exact fast path, the Eisel-Lemire step and its exponent windows, and
// the slow path. `from_parts` assembles the bits; `fast_path_multiply` and
// `fast_path_divide` do the one rounded operation of the fast path.
#pragma once

#include "core/src/primitive/float.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

template <class F> struct FloatFormat;

namespace detail {

inline constexpr f64 F64_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr f32 F32_POWERS_OF_TEN[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// binary64 to binary16, rounding to nearest with ties to even, subnormals
// and overflow to infinity included. Only finite inputs reach it.
constexpr u16 f64_to_f16_bits(f64 value) {
  const u64 bits = __builtin_bit_cast(u64, value);
  const u16 sign = static_cast<u16>((bits >> 48) & 0x8000);
  const i32 exponent = static_cast<i32>((bits >> 52) & 0x7FF) - 1023;
  u64 mantissa = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  if ((bits & ~(u64{1} << 63)) == 0) return sign;
  if (exponent > 15) return sign | 0x7C00;
  // Bits of the 53-bit mantissa that fall below binary16's last place:
  // 42 for a normal result, more for a subnormal one (the last place of
  // binary16 is 2^-24 there).
  const i32 dropped = exponent >= -14 ? 42 : 42 + (-14 - exponent);
  if (dropped > 53) return sign; // below half the smallest subnormal
  const u64 half = u64{1} << (dropped - 1);
  const u64 rest = mantissa & ((u64{1} << dropped) - 1);
  mantissa >>= dropped;
  if (rest > half || (rest == half && (mantissa & 1) != 0)) ++mantissa;
  // A normal result keeps its hidden bit at 2^10; a carry out of it (or
  // into it, for a subnormal that rounds up to the smallest normal) lands in
  // the exponent field through the addition.
  if (exponent >= -14) {
    const u64 encoded = (static_cast<u64>(exponent + 15) << 10) + (mantissa - (u64{1} << 10));
    return encoded >= 0x7C00 ? static_cast<u16>(sign | 0x7C00) : static_cast<u16>(sign | encoded);
  }
  return static_cast<u16>(sign | mantissa);
}

} // namespace detail

template <> struct FloatFormat<f64> {
  using Bits = u64;
  static constexpr i32 MANTISSA_EXPLICIT_BITS = 52;
  static constexpr i32 MINIMUM_EXPONENT = -1023;
  static constexpr i32 INFINITE_POWER = 0x7FF;
  static constexpr i32 SIGN_INDEX = 63;
  // The Eisel-Lemire step: below the smallest power the value is zero,
  // above the largest it is infinite, whatever the 64-bit mantissa.
  static constexpr i64 SMALLEST_POWER_OF_TEN = -342;
  static constexpr i64 LARGEST_POWER_OF_TEN = 308;
  // Decimal exponents for which an exact halfway case can reach the
  // product's rounding, so that it must round to even.
  static constexpr i64 MIN_EXPONENT_ROUND_TO_EVEN = -4;
  static constexpr i64 MAX_EXPONENT_ROUND_TO_EVEN = 23;
  // Clinger's fast path: 10^e is exact for e up to MAX_EXPONENT_FAST_PATH;
  // larger exponents move powers of ten into the integer mantissa.
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -22;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 22;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 37;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64{2} << MANTISSA_EXPLICIT_BITS;

  static f64 from_bits(u64 bits) { return __builtin_bit_cast(f64, bits); }
  static f64 fast_path_multiply(u64 mantissa, i64 exponent) {
    return static_cast<f64>(mantissa) * detail::F64_POWERS_OF_TEN[exponent];
  }
  static f64 fast_path_divide(u64 mantissa, i64 exponent) {
    return static_cast<f64>(mantissa) / detail::F64_POWERS_OF_TEN[exponent];
  }
  static f64 negate(f64 value) { return -value; }
};

template <> struct FloatFormat<f32> {
  using Bits = u32;
  static constexpr i32 MANTISSA_EXPLICIT_BITS = 23;
  static constexpr i32 MINIMUM_EXPONENT = -127;
  static constexpr i32 INFINITE_POWER = 0xFF;
  static constexpr i32 SIGN_INDEX = 31;
  static constexpr i64 SMALLEST_POWER_OF_TEN = -65;
  static constexpr i64 LARGEST_POWER_OF_TEN = 38;
  static constexpr i64 MIN_EXPONENT_ROUND_TO_EVEN = -17;
  static constexpr i64 MAX_EXPONENT_ROUND_TO_EVEN = 10;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -10;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 10;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 17;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64{2} << MANTISSA_EXPLICIT_BITS;

  static f32 from_bits(u32 bits) { return __builtin_bit_cast(f32, bits); }
  // The mantissa is at most 2^24 here, so the conversion is exact.
  static f32 fast_path_multiply(u64 mantissa, i64 exponent) {
    return static_cast<f32>(mantissa) * detail::F32_POWERS_OF_TEN[exponent];
  }
  static f32 fast_path_divide(u64 mantissa, i64 exponent) {
    return static_cast<f32>(mantissa) / detail::F32_POWERS_OF_TEN[exponent];
  }
  static f32 negate(f32 value) { return -value; }
};

// There is no binary16 arithmetic to use, so the fast path computes in
// binary64 and rounds once more. A product of a mantissa below 2^12 and a
// power of ten up to 10^4 is exact in binary64, so only the narrowing
// rounds; a quotient is rounded twice, which gives the correctly rounded
// binary16 result because binary64 has more than twice binary16's
// precision plus two bits.
template <> struct FloatFormat<f16> {
  using Bits = u16;
  static constexpr i32 MANTISSA_EXPLICIT_BITS = 10;
  static constexpr i32 MINIMUM_EXPONENT = -15;
  static constexpr i32 INFINITE_POWER = 0x1F;
  static constexpr i32 SIGN_INDEX = 15;
  static constexpr i64 SMALLEST_POWER_OF_TEN = -27;
  static constexpr i64 LARGEST_POWER_OF_TEN = 4;
  static constexpr i64 MIN_EXPONENT_ROUND_TO_EVEN = -22;
  static constexpr i64 MAX_EXPONENT_ROUND_TO_EVEN = 5;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -4;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 4;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 7;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64{2} << MANTISSA_EXPLICIT_BITS;

  static f16 from_bits(u16 bits) { return f16::from_bits(bits); }
  static f16 fast_path_multiply(u64 mantissa, i64 exponent) {
    return f16::from_bits(detail::f64_to_f16_bits(static_cast<f64>(mantissa) * detail::F64_POWERS_OF_TEN[exponent]));
  }
  static f16 fast_path_divide(u64 mantissa, i64 exponent) {
    return f16::from_bits(detail::f64_to_f16_bits(static_cast<f64>(mantissa) / detail::F64_POWERS_OF_TEN[exponent]));
  }
  static f16 negate(f16 value) { return f16::from_bits(static_cast<u16>(value.to_bits() ^ 0x8000)); }
};

} // namespace vesk::core::num::dec2flt

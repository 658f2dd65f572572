// Decoding a float into the form the digit generators take: the exact value
// mant * 2^exp and the half-distances to its two neighbours, the ends of
// the interval of decimals that read back as the same value.
#pragma once

#include "core/src/primitive/float.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num::flt2dec {

// A finite non-zero value: (mant - minus) * 2^exp and (mant + plus) * 2^exp
// are the ends of its rounding interval, which includes them when
// `inclusive` (the stored significand is even, so a tie reads back as this
// value).
struct DecodedFloat {
  u64 mant;
  u64 minus;
  u64 plus;
  i16 exp;
  bool inclusive;
};

struct FloatCategory {
  enum class Kind : u8 { Nan, Infinite, Zero, Finite };
  Kind kind;
  // Meaningful for Finite only.
  DecodedFloat decoded;
};

// The sign bit and the category of a value.
struct Decoded {
  bool negative;
  FloatCategory category;
};

// Decodes the fields of a binary format with `fraction_bits` stored
// fraction bits and `exponent_bits` exponent bits from its raw encoding.
template <unsigned FractionBits, unsigned ExponentBits> constexpr Decoded decode_bits(u64 bits) {
  constexpr u64 FRACTION_MASK = (u64{1} << FractionBits) - 1;
  constexpr u64 EXPONENT_MASK = (u64{1} << ExponentBits) - 1;
  constexpr i32 BIAS = static_cast<i32>(EXPONENT_MASK >> 1);
  const bool negative = ((bits >> (FractionBits + ExponentBits)) & 1) != 0;
  const u64 fraction = bits & FRACTION_MASK;
  const u64 biased = (bits >> FractionBits) & EXPONENT_MASK;
  const bool even = (fraction & 1) == 0;
  if (biased == EXPONENT_MASK)
    return {negative, {fraction == 0 ? FloatCategory::Kind::Infinite : FloatCategory::Kind::Nan, {}}};
  if (biased == 0) {
    if (fraction == 0) return {negative, {FloatCategory::Kind::Zero, {}}};
    // A subnormal is F * 2^(1 - bias - fraction bits): doubled, its
    // neighbours are one unit away on either side.
    return {negative,
            {FloatCategory::Kind::Finite,
             {fraction << 1, 1, 1, static_cast<i16>(-BIAS - static_cast<i32>(FractionBits)), even}}};
  }
  const u64 significand = fraction | (u64{1} << FractionBits);
  const i32 exponent = static_cast<i32>(biased) - BIAS - static_cast<i32>(FractionBits);
  if (fraction == 0 && biased > 1) {
    // A power of two above the smallest normal: its lower neighbour is
    // twice as close as its upper one. (The smallest normal's lower
    // neighbour is the largest subnormal, as far away as the upper one.)
    return {negative, {FloatCategory::Kind::Finite, {significand << 2, 1, 2, static_cast<i16>(exponent - 2), even}}};
  }
  return {negative, {FloatCategory::Kind::Finite, {significand << 1, 1, 1, static_cast<i16>(exponent - 1), even}}};
}

constexpr Decoded decode(f64 value) { return decode_bits<52, 11>(__builtin_bit_cast(u64, value)); }
constexpr Decoded decode(f32 value) { return decode_bits<23, 8>(__builtin_bit_cast(u32, value)); }
constexpr Decoded decode(f16 value) { return decode_bits<10, 5>(value.to_bits()); }

} // namespace vesk::core::num::flt2dec

// The language's floating-point types under their own names.
//
// f32 and f64 are the compiler's binary32 and binary64. f16, binary16, is a
// value type that holds the 16 bits of the encoding: clang 14 has no
// `_Float16` arithmetic on x86-64, and one representation for both
// compilers keeps the library's interface the same whichever built it. It
// converts exactly to the wider types; it has no arithmetic of its own.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk {

using f32 = float;
using f64 = double;

static_assert(sizeof(f32) == 4 && sizeof(f64) == 8, "f32 and f64 are binary32 and binary64");

class f16 {
public:
  constexpr f16() : bits_(0) {}
  static constexpr f16 from_bits(u16 bits) { return f16(bits); }
  constexpr u16 to_bits() const { return bits_; }

  constexpr bool is_nan() const { return (bits_ & 0x7FFF) > 0x7C00; }
  constexpr bool is_infinite() const { return (bits_ & 0x7FFF) == 0x7C00; }
  constexpr bool is_sign_negative() const { return (bits_ & 0x8000) != 0; }

  // Every binary16 value is exactly a binary32 value.
  constexpr f32 to_f32() const {
    const u32 sign = static_cast<u32>(bits_ & 0x8000) << 16;
    const u32 exponent = (bits_ >> 10) & 0x1F;
    u32 mantissa = bits_ & 0x3FF;
    if (exponent == 0x1F) return __builtin_bit_cast(f32, sign | 0x7F800000 | (mantissa << 13));
    if (exponent != 0) return __builtin_bit_cast(f32, sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0) return __builtin_bit_cast(f32, sign);
    // A subnormal: normalise it, binary32 has the range.
    u32 shift = 0;
    while ((mantissa & 0x400) == 0) {
      mantissa <<= 1;
      ++shift;
    }
    return __builtin_bit_cast(f32, sign | ((113 - shift) << 23) | ((mantissa & 0x3FF) << 13));
  }
  constexpr f64 to_f64() const { return static_cast<f64>(to_f32()); }

  // Bitwise identity, not numeric equality: NaN equals itself and -0 differs
  // from +0.
  friend constexpr bool operator==(f16 a, f16 b) { return a.bits_ == b.bits_; }

private:
  explicit constexpr f16(u16 bits) : bits_(bits) {}
  u16 bits_;
};

static_assert(sizeof(f16) == 2);

} // namespace vesk

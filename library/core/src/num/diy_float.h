// Fp: an unsigned 64-bit significand with a binary exponent (f * 2^e), the
// working number of the shortest and exact digit generators.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::num::diy_float {

struct Fp {
  u64 f;
  i16 e;

  // The high 64 bits of the 128-bit product, rounded by the top bit of the
  // low half: the result is within half a unit of the exact product.
  constexpr Fp mul(Fp other) const {
    const u128 product = static_cast<u128>(f) * other.f;
    const u64 high = static_cast<u64>(product >> 64) + ((static_cast<u64>(product) >> 63) & 1);
    return Fp{high, static_cast<i16>(e + other.e + 64)};
  }

  // Shifted so that the top bit is set (f must not be 0).
  constexpr Fp normalize() const {
    const int shift = __builtin_clzll(f);
    return Fp{f << shift, static_cast<i16>(e - shift)};
  }

  // Shifted to the exponent `target` (not above e), losing no bits.
  constexpr Fp normalize_to(i16 target) const {
    const int shift = e - target;
    return Fp{f << shift, target};
  }
};

} // namespace vesk::core::num::diy_float

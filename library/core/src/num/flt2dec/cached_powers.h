// The cached powers of ten of the digit generators: 10^k for k = -308,
// -300, ... 332, each a normalised 64-bit significand with its binary
// exponent (f * 2^e is 10^k rounded to nearest), and the rule that picks
// the entry for a value's binary exponent.
//
// The table is generated and checked by tools/flt2dec/
// generate_cached_powers.py; the build never runs it.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::num::flt2dec {

struct CachedPower {
  u64 f;
  i16 e;
  i16 k;
};

inline constexpr usize CACHED_POW10_COUNT = 81;
inline constexpr i32 CACHED_POW10_FIRST_E = -1087;
inline constexpr i32 CACHED_POW10_LAST_E = 1039;

extern const CachedPower CACHED_POW10[CACHED_POW10_COUNT];

// The entry for a normalised value with binary exponent `e` (a 64-bit
// significand with its top bit set): the product's exponent, e + e_c + 64,
// is then between -60 and -32, which the generator checks for every
// exponent a formatted value can have.
inline const CachedPower& cached_power_for(i32 e) {
  // The numerator is never negative for those exponents, so the division
  // rounds toward negative infinity as the rule wants.
  const i32 index = ((-32 - e - 64) - CACHED_POW10_FIRST_E) * static_cast<i32>(CACHED_POW10_COUNT - 1) /
                    (CACHED_POW10_LAST_E - CACHED_POW10_FIRST_E);
  return CACHED_POW10[index];
}

} // namespace vesk::core::num::flt2dec

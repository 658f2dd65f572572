// The 128-bit powers of five that the Eisel-Lemire step multiplies by.
//
// POWER_OF_FIVE_128[q - SMALLEST_POWER_OF_FIVE] holds the 128 most
// significant bits of 5^q, normalised so that the top bit is set, for q from
// -342 to 308. The table is generated and committed
// (tools/dec2flt/generate_power_table.py); the build never runs the script.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

struct PowerOfFive {
  u64 hi;
  u64 lo;
};

inline constexpr i64 SMALLEST_POWER_OF_FIVE = -342;
inline constexpr i64 LARGEST_POWER_OF_FIVE = 308;
inline constexpr usize POWER_OF_FIVE_COUNT = LARGEST_POWER_OF_FIVE - SMALLEST_POWER_OF_FIVE + 1;

extern const PowerOfFive POWER_OF_FIVE_128[POWER_OF_FIVE_COUNT];

} // namespace vesk::core::num::dec2flt

// A deterministic random source for benchmark inputs: splitmix64 with a
// fixed seed gives every run and every machine the same values.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::bench {

struct Random {
  u64 state;
  u64 next() {
    u64 z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  u128 next_u128() { return (static_cast<u128>(next()) << 64) | next(); }
  // Uniform in [0, bound) closely enough for a benchmark: the modulo bias is
  // below 2^-64 for the ranges used here.
  u128 below_u128(u128 bound) { return next_u128() % bound; }
  u32 below(u32 bound) { return static_cast<u32>(next() % bound); }
  u32 between(u32 low, u32 high) { return low + below(high - low + 1); }
};

} // namespace vesk::bench

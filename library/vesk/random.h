// vesk/random.h: randomness from the kernel and the processor's features.
//
// - `vesk::random::SystemRng::fill_bytes(buffer)`: secure random bytes;
//   waits once per process for the kernel's entropy pool.
// - `vesk::random::hashmap_random_keys()`: two u64 keys that never wait.
// - `vesk::random::RandomState::make()`: a hash table's seed, one system
//   call per thread.
// - `vesk::arch::is_detected(Feature::avx2)`: whether the processor and the
//   operating system let an instruction-set extension run; `to_str` names
//   it.
//
// None of these return errors: a random source that cannot deliver
// panics, so the bytes can be relied on.
#pragma once

#include "core/src/arch/detect/cache.h"
#include "core/src/arch/detect/feature.h"
#include "std/src/random/random.h"

namespace vesk::random {
using std::random::HashKeys;
using std::random::hashmap_random_keys;
using std::random::RandomState;
using std::random::SystemRng;
} // namespace vesk::random

namespace vesk::arch {
using core::arch::detect::Feature;
using core::arch::detect::is_detected;
using core::arch::detect::to_str;
} // namespace vesk::arch

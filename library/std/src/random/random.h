// Randomness from the kernel for hash tables and for secure use.
//
// - `hashmap_random_keys()`: 16 fresh bytes as two u64 keys. Never blocks,
//   not even at early boot before the kernel's entropy pool is ready; the
//   keys are then unpredictable but not of cryptographic quality.
// - `SystemRng::fill_bytes(buffer)`: fills the buffer with secure random
//   bytes; waits, once per process, for the kernel's pool to be ready.
// - `RandomState`: the seed of one hash table, two u64 keys. Each thread
//   draws one key pair on first use (through `hashmap_random_keys`); every
//   RandomState made on the thread after that takes the pair with the first
//   key advanced by one, so two tables never share a seed and only the
//   first costs a system call. `Debug` prints "RandomState { .. }".
//
// None of these report errors: a source that cannot deliver panics (see
// sys/random/linux.h for the messages), so callers can rely on the bytes.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::std::random {

struct HashKeys {
  u64 k0;
  u64 k1;
};

[[gnu::visibility("default")]] HashKeys hashmap_random_keys();

class SystemRng {
public:
  [[gnu::visibility("default")]] static void fill_bytes(SliceMut<u8> buffer);
};

class [[gnu::visibility("default")]] RandomState {
public:
  // The thread's key pair, first key advanced for every state made.
  static RandomState make();
  u64 k0() const { return k0_; }
  u64 k1() const { return k1_; }

private:
  RandomState(u64 k0, u64 k1) : k0_(k0), k1_(k1) {}
  u64 k0_;
  u64 k1_;
};

} // namespace vesk::std::random

namespace vesk::core::fmt {
template <> struct Debug<std::random::RandomState> {
  [[gnu::visibility("default")]] static Result fmt(const std::random::RandomState& state, Formatter& f);
};
} // namespace vesk::core::fmt

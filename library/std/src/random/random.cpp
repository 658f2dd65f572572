#include "std/src/random/random.h"

#include "core/src/fmt/builders.h"
#include "std/src/sys/random/linux.h"

namespace vesk::std::random {

namespace {

// The thread's key pair, drawn on first use. Trivially destructible, so the
// slot needs no destructor at thread exit.
struct ThreadKeys {
  bool drawn;
  u64 k0;
  u64 k1;
};
constinit thread_local ThreadKeys KEYS{false, 0, 0};

} // namespace

HashKeys hashmap_random_keys() {
  u8 bytes[16];
  sys::random::getrandom(SliceMut<u8>(bytes, sizeof bytes), true);
  HashKeys keys;
  __builtin_memcpy(&keys.k0, bytes, 8);
  __builtin_memcpy(&keys.k1, bytes + 8, 8);
  return keys;
}

void SystemRng::fill_bytes(SliceMut<u8> buffer) { sys::random::getrandom(buffer, false); }

RandomState RandomState::make() {
  ThreadKeys& keys = KEYS;
  if (!keys.drawn) [[unlikely]] {
    const HashKeys fresh = hashmap_random_keys();
    keys = ThreadKeys{true, fresh.k0, fresh.k1};
  }
  const RandomState state(keys.k0, keys.k1);
  keys.k0 += 1;
  return state;
}

} // namespace vesk::std::random

namespace vesk::core::fmt {

Result Debug<std::random::RandomState>::fmt(const std::random::RandomState&, Formatter& f) {
  return f.debug_struct("RandomState").finish_non_exhaustive();
}

} // namespace vesk::core::fmt

#include "std/src/sys/sync/thread_parking/futex.h"

#include "std/src/sys/sync/futex.h"

namespace vesk::std::sys::sync::thread_parking {

namespace {

using core::sync::atomic::memory_order_acquire;
using core::sync::atomic::memory_order_release;

// The futex calls take the word as unsigned; the kernel sees the same 32
// bits either way, and -1 is all ones.
static_assert(sizeof(Parker) == sizeof(futex::Futex));
static_assert(alignof(Parker) == alignof(futex::Futex));
const futex::Futex* as_futex(const Parker& word) { return reinterpret_cast<const futex::Futex*>(&word); }
constexpr u32 PARKED_BITS = static_cast<u32>(PARKED);

} // namespace

void park(Parker& word) {
  // NOTIFIED -> EMPTY consumes the token; EMPTY -> PARKED announces the
  // sleep.
  if (word.fetch_sub(1, memory_order_acquire) == NOTIFIED) return;
  while (true) {
    (void)futex::futex_wait(as_futex(word), PARKED_BITS, None);
    i32 expected = NOTIFIED;
    if (word.compare_exchange_strong(expected, EMPTY, memory_order_acquire, core::sync::atomic::memory_order_relaxed))
      return;
    // A spurious wake-up: the word still says PARKED; sleep again.
  }
}

void park_timeout(Parker& word, core::time::Duration timeout) {
  if (word.fetch_sub(1, memory_order_acquire) == NOTIFIED) return;
  (void)futex::futex_wait(as_futex(word), PARKED_BITS, timeout);
  // Whatever woke us, the word goes back to EMPTY; a token that arrived
  // meanwhile is consumed with it.
  (void)word.swap(EMPTY, memory_order_acquire);
}

void unpark(Parker& word) {
  if (word.swap(NOTIFIED, memory_order_release) == PARKED) (void)futex::futex_wake(as_futex(word));
}

} // namespace vesk::std::sys::sync::thread_parking

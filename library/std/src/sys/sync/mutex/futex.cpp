#include "std/src/sys/sync/mutex/futex.h"

#include "std/src/sys/sync/spin.h"

namespace vesk::std::sys::sync {

void Mutex::lock_contended() {
  // Spin while someone holds it and nobody sleeps: a short critical section
  // ends sooner than a system call would.
  u32 state = detail::spin_until(futex_, [](u32 value) { return value != LOCKED; });
  if (state == UNLOCKED) {
    if (futex_.compare_exchange_strong(state, LOCKED, ::vesk::core::sync::atomic::memory_order_acquire,
                                       ::vesk::core::sync::atomic::memory_order_relaxed))
      return;
  }
  while (true) {
    // Taking the lock from here leaves the word at 2: this thread cannot
    // know whether others still sleep, so its unlock must wake one.
    if (state != CONTENDED && futex_.exchange(CONTENDED, ::vesk::core::sync::atomic::memory_order_acquire) == UNLOCKED)
      return;
    (void)futex::futex_wait(&futex_, CONTENDED, None);
    state = detail::spin_until(futex_, [](u32 value) { return value != LOCKED; });
  }
}

void Mutex::wake() { (void)futex::futex_wake(&futex_); }

} // namespace vesk::std::sys::sync

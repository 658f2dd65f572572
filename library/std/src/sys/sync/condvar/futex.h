// The raw condition variable: one futex word counting notifications. Only
// its changes matter; it wraps freely.
//
// A waiter reads the counter before it releases the mutex, then sleeps
// while the counter still holds that value: a notification that lands
// between the unlock and the sleep has changed the counter, so the kernel's
// compare sees it and the wait returns at once. Waits may also return
// spuriously; callers loop on their own condition.
//
// `notify_one`/`notify_all` always bump the counter and issue the wake (the
// word does not record whether anyone waits), so a notification with no
// waiter changes nothing but the counter. `wait_timeout` is false only when
// the deadline passed; a timeout too large for the monotonic clock waits
// without one. A zero-filled Condvar is valid; nothing allocates.
//
// Contract: `wait` and `wait_timeout` are called with `mutex` held by the
// calling thread, and return with it held again.
#pragma once

#include "core/src/time/duration.h"
#include "std/src/sys/sync/futex.h"
#include "std/src/sys/sync/mutex/futex.h"

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::sync {

class Condvar {
public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  void notify_one() {
    futex_.fetch_add(1, ::vesk::core::sync::atomic::memory_order_relaxed);
    (void)futex::futex_wake(&futex_);
  }

  void notify_all() {
    futex_.fetch_add(1, ::vesk::core::sync::atomic::memory_order_relaxed);
    futex::futex_wake_all(&futex_);
  }

  [[gnu::visibility("default")]] void wait(Mutex& mutex);
  // False when `timeout` passed without a wake-up.
  [[gnu::visibility("default")]] bool wait_timeout(Mutex& mutex, core::time::Duration timeout);

private:
  bool wait_optional_timeout(Mutex& mutex, Option<core::time::Duration> timeout);

  futex::Futex futex_{0};
};

} // namespace vesk::std::sys::sync

// nonpoison::Condvar: a condition variable for the non-poisoning Mutex.
//
//   auto guard = state.lock();
//   ready.wait_while(guard, [](State& s) { return !s.done; });
//
// The waits take the guard by reference: each releases the guard's mutex,
// sleeps, and takes the mutex again before it returns, so the guard stays
// valid throughout. `wait` may return spuriously; `wait_while` loops while
// `condition(value)` holds. `wait_timeout` and `wait_timeout_while` give up
// after the duration (a zero one only releases and retakes the mutex; one
// too large for the clock waits without a deadline) and say so in their
// WaitTimeoutResult. A notification with no waiter is lost. Zero-filled,
// constant-initialised, no destruction, no allocation. Debug:
// "Condvar { .. }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/time/duration.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/sync/poison/condvar.h"
#include "std/src/sys/sync/condvar/futex.h"
#include "std/src/time/instant.h"

namespace vesk::std::sync::nonpoison {

class Condvar {
public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  template <class T> void wait(MutexGuard<T>& guard) { inner_.wait(guard.lock_->inner_); }

  template <class T, class Condition> void wait_while(MutexGuard<T>& guard, Condition condition) {
    while (condition(*guard)) wait(guard);
  }

  template <class T> WaitTimeoutResult wait_timeout(MutexGuard<T>& guard, core::time::Duration timeout) {
    return WaitTimeoutResult(!inner_.wait_timeout(guard.lock_->inner_, timeout));
  }

  template <class T, class Condition>
  WaitTimeoutResult wait_timeout_while(MutexGuard<T>& guard, core::time::Duration timeout, Condition condition) {
    const time::Instant start = time::Instant::now();
    while (condition(*guard)) {
      const core::time::Duration elapsed = start.elapsed();
      if (elapsed >= timeout) return WaitTimeoutResult(true);
      (void)wait_timeout(guard, timeout - elapsed);
    }
    return WaitTimeoutResult(false);
  }

  void notify_one() { inner_.notify_one(); }
  void notify_all() { inner_.notify_all(); }

private:
  sys::sync::Condvar inner_;
};

} // namespace vesk::std::sync::nonpoison

namespace vesk::core::fmt {
template <> struct Debug<std::sync::nonpoison::Condvar> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::nonpoison::Condvar& condvar, Formatter& f);
};
} // namespace vesk::core::fmt

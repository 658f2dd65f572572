// Condvar: a condition variable for the poisoning Mutex (the default
// condition variable of `vesk::std::sync`).
//
//   auto guard = state.lock().unwrap();
//   guard = ready.wait_while(::std::move(guard), [](State& s) { return !s.done; }).unwrap();
//
// - `wait(guard)` releases the guard's mutex, sleeps until notified (or
//   spuriously), takes the mutex again and hands the guard back, inside a
//   PoisonError when the mutex is poisoned by then. Loop on a predicate, or
//   use `wait_while`, which waits while `condition(value)` holds.
// - `wait_timeout(guard, d)` does the same for at most `d`; the pair's
//   WaitTimeoutResult says whether the time ran out. A zero duration only
//   releases and retakes the mutex; a duration too large for the clock waits
//   without a deadline. `wait_timeout_while` waits while the condition
//   holds, for at most `d` in total.
// - `notify_one()` wakes one waiter, `notify_all()` every waiter; with no
//   waiter a notification is lost (nothing is stored for a later wait).
//
// A Condvar may be used with several mutexes, one at a time. It is
// zero-filled and constant-initialised, needs no destruction and never
// allocates. Debug: "Condvar { .. }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/time/duration.h"
#include "std/src/sync/poison/mutex.h"
#include "std/src/sys/sync/condvar/futex.h"
#include "std/src/time/instant.h"

#include <utility>

namespace vesk::std::sync {

// Whether a timed wait ended because its time ran out.
class WaitTimeoutResult {
public:
  constexpr explicit WaitTimeoutResult(bool timed_out) : timed_out_(timed_out) {}
  constexpr bool timed_out() const { return timed_out_; }

private:
  bool timed_out_;
};

} // namespace vesk::std::sync

namespace vesk::std::sync::poison {

class Condvar {
public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  template <class T> LockResult<MutexGuard<T>> wait(MutexGuard<T> guard) {
    Mutex<T>& lock = *guard.lock_;
    inner_.wait(lock.inner_);
    return checked(lock, ::std::move(guard));
  }

  template <class T, class Condition> LockResult<MutexGuard<T>> wait_while(MutexGuard<T> guard, Condition condition) {
    Mutex<T>& lock = *guard.lock_;
    while (condition(lock.value_)) inner_.wait(lock.inner_);
    return checked(lock, ::std::move(guard));
  }

  template <class T>
  LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout(MutexGuard<T> guard,
                                                                         core::time::Duration timeout) {
    Mutex<T>& lock = *guard.lock_;
    const bool woken = inner_.wait_timeout(lock.inner_, timeout);
    return pair_checked(lock, ::std::move(guard), WaitTimeoutResult(!woken));
  }

  template <class T, class Condition>
  LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>>
  wait_timeout_while(MutexGuard<T> guard, core::time::Duration timeout, Condition condition) {
    Mutex<T>& lock = *guard.lock_;
    const time::Instant start = time::Instant::now();
    bool timed_out = false;
    // The guard stays in place: each wait releases and retakes the raw
    // lock under it.
    while (condition(lock.value_)) {
      const core::time::Duration elapsed = start.elapsed();
      if (elapsed >= timeout) {
        timed_out = true;
        break;
      }
      (void)inner_.wait_timeout(lock.inner_, timeout - elapsed);
    }
    return pair_checked(lock, ::std::move(guard), WaitTimeoutResult(timed_out));
  }

  void notify_one() { inner_.notify_one(); }
  void notify_all() { inner_.notify_all(); }

private:
  template <class T> static LockResult<MutexGuard<T>> checked(Mutex<T>& lock, MutexGuard<T> guard) {
    if (lock.poison_.get()) [[unlikely]]
      return Err(PoisonError<MutexGuard<T>>(::std::move(guard)));
    return Ok(::std::move(guard));
  }

  template <class T>
  static LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> pair_checked(Mutex<T>& lock, MutexGuard<T> guard,
                                                                                WaitTimeoutResult timeout) {
    using Pair = ::std::pair<MutexGuard<T>, WaitTimeoutResult>;
    if (lock.poison_.get()) [[unlikely]]
      return Err(PoisonError<Pair>(Pair(::std::move(guard), timeout)));
    return Ok(Pair(::std::move(guard), timeout));
  }

  sys::sync::Condvar inner_;
};

} // namespace vesk::std::sync::poison

namespace vesk::core::fmt {
template <> struct Debug<std::sync::poison::Condvar> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::poison::Condvar& condvar, Formatter& f);
};
} // namespace vesk::core::fmt

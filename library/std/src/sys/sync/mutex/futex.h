// The raw mutual-exclusion lock: one futex word, 0 unlocked, 1 locked, 2
// locked and some thread may be sleeping on it.
//
// A zero-filled Mutex is unlocked, so it can be a static with no
// initialisation, and it holds no kernel resource, so it needs no
// destruction. The uncontended `lock`, `try_lock` and `unlock` are one
// atomic instruction each and expand at the call site; spinning, sleeping
// and waking are out of line (`lock_contended`, `wake`). Unlock makes a
// system call only when the word says someone may be waiting.
//
// Contract: `unlock` only by the thread that holds the lock. The lock is
// not reentrant: locking it twice from one thread sleeps for ever. No
// operation allocates or fails. Locking acquires; unlocking releases.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/sys/sync/futex.h"

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::sync {

class Condvar;

class Mutex {
public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Takes the lock if it is free; never waits.
  bool try_lock() {
    u32 expected = UNLOCKED;
    return futex_.compare_exchange_strong(expected, LOCKED, ::vesk::core::sync::atomic::memory_order_acquire,
                                          ::vesk::core::sync::atomic::memory_order_relaxed);
  }

  void lock() {
    if (!try_lock()) [[unlikely]]
      lock_contended();
  }

  void unlock() {
    if (futex_.exchange(UNLOCKED, ::vesk::core::sync::atomic::memory_order_release) == CONTENDED) [[unlikely]]
      wake();
  }

private:
  friend class Condvar;

  static constexpr u32 UNLOCKED = 0;
  static constexpr u32 LOCKED = 1;
  static constexpr u32 CONTENDED = 2;

  [[gnu::visibility("default")]] void lock_contended();
  [[gnu::visibility("default")]] void wake();

  futex::Futex futex_{UNLOCKED};
};

} // namespace vesk::std::sys::sync

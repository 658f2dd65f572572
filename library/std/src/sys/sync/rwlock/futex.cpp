#include "std/src/sys/sync/rwlock/futex.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/sync/spin.h"

namespace vesk::std::sys::sync {

using namespace rwlock;

namespace {

[[noreturn, gnu::cold]] void too_many_readers() {
  core::panicking::panic("too many active read locks on RwLock", core::panic::Location::caller());
}

[[noreturn, gnu::cold]] void not_unlocked() {
  core::panicking::panic("assertion failed: is_unlocked(state)", core::panic::Location::caller());
}

} // namespace

void RwLock::read_contended() {
  bool has_slept = false;
  // Spin only while a writer holds it and nobody is queued.
  u32 state = detail::spin_until(state_, [](u32 value) { return value != WRITE_LOCKED; });
  while (true) {
    if (is_read_lockable(state) || (has_slept && is_read_lockable_after_wakeup(state))) {
      if (state_.compare_exchange_weak(state, state + READ_LOCKED, ::vesk::core::sync::atomic::memory_order_acquire,
                                       ::vesk::core::sync::atomic::memory_order_relaxed))
        return;
      continue;
    }
    if (has_reached_max_readers(state)) too_many_readers();
    if (!has_readers_waiting(state)) {
      if (!state_.compare_exchange_weak(state, state | READERS_WAITING,
                                        ::vesk::core::sync::atomic::memory_order_relaxed,
                                        ::vesk::core::sync::atomic::memory_order_relaxed))
        continue;
    }
    (void)futex::futex_wait(&state_, state | READERS_WAITING, None);
    has_slept = true;
    state = detail::spin_until(state_, [](u32 value) { return value != WRITE_LOCKED; });
  }
}

void RwLock::write_contended() {
  // Spin while it is held and no writer is queued yet.
  const auto spin_write = [this] {
    return detail::spin_until(state_, [](u32 value) { return is_unlocked(value) || has_writers_waiting(value); });
  };
  u32 state = spin_write();
  // Once this writer has queued it cannot tell whether other writers still
  // sleep, so when it takes the lock it keeps the writers' bit set; the
  // unlock then wakes the next one (at worst, a wake-up nobody needed).
  u32 other_writers_waiting = 0;
  while (true) {
    if (is_unlocked(state)) {
      if (state_.compare_exchange_weak(state, state | WRITE_LOCKED | other_writers_waiting,
                                       ::vesk::core::sync::atomic::memory_order_acquire,
                                       ::vesk::core::sync::atomic::memory_order_relaxed))
        return;
      continue;
    }
    if (!has_writers_waiting(state)) {
      if (!state_.compare_exchange_weak(state, state | WRITERS_WAITING,
                                        ::vesk::core::sync::atomic::memory_order_relaxed,
                                        ::vesk::core::sync::atomic::memory_order_relaxed))
        continue;
    }
    other_writers_waiting = WRITERS_WAITING;
    // The sequence value first, then the state. The acquire here pairs with
    // the waker's releasing increment, which follows its state change: a
    // writer that reads the new sequence value therefore also reads the new
    // state and does not sleep; one that reads the old value sleeps on it,
    // and the kernel's compare or the wake that follows the increment ends
    // that sleep.
    const u32 seq = writer_wake_seq_.load(::vesk::core::sync::atomic::memory_order_acquire);
    state = state_.load(::vesk::core::sync::atomic::memory_order_relaxed);
    if (is_unlocked(state) || !has_writers_waiting(state)) continue;
    (void)futex::futex_wait(&writer_wake_seq_, seq, None);
    state = spin_write();
  }
}

bool RwLock::wake_writer() {
  writer_wake_seq_.fetch_add(1, ::vesk::core::sync::atomic::memory_order_release);
  return futex::futex_wake(&writer_wake_seq_);
}

void RwLock::wake_writer_or_readers(u32 state) {
  if (!is_unlocked(state)) not_unlocked();
  if (state == WRITERS_WAITING) {
    if (state_.compare_exchange_strong(state, 0, ::vesk::core::sync::atomic::memory_order_relaxed,
                                       ::vesk::core::sync::atomic::memory_order_relaxed)) {
      (void)wake_writer();
      return;
    }
  }
  if (state == (READERS_WAITING | WRITERS_WAITING)) {
    // Wake a writer and keep the readers queued. If the compare fails the
    // lock was taken meanwhile, and its holder wakes the waiters on unlock.
    if (!state_.compare_exchange_strong(state, READERS_WAITING, ::vesk::core::sync::atomic::memory_order_relaxed,
                                        ::vesk::core::sync::atomic::memory_order_relaxed))
      return;
    if (wake_writer()) return;
    // No writer was asleep (it was about to sleep, or gave up): wake the
    // readers instead.
    state = READERS_WAITING;
  }
  if (state == READERS_WAITING) {
    if (state_.compare_exchange_strong(state, 0, ::vesk::core::sync::atomic::memory_order_relaxed,
                                       ::vesk::core::sync::atomic::memory_order_relaxed))
      futex::futex_wake_all(&state_);
  }
}

} // namespace vesk::std::sys::sync

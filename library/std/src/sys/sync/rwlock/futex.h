// The raw reader-writer lock: a state word and a sequence word on which
// waiting writers sleep.
//
// `state`: bits 0-29 count the read locks held (0x3FFFFFFF, all ones, means
// write-locked; 0 unlocked); bit 30 says readers wait, bit 31 that writers
// wait. At most 0x3FFFFFFE readers hold it at once; the reader that would
// have to wait beyond that panics "too many active read locks on RwLock".
//
// Writers are preferred: a new reader does not take a lock that a writer
// waits for (except a reader that has already slept and finds the lock
// read-held with no reader queued), and an unlock that finds both kinds
// waiting wakes one writer and leaves the readers queued.
//
// A zero-filled RwLock is unlocked; it needs no destruction and nothing
// allocates. Uncontended locking and unlocking in both modes are one atomic
// instruction each and expand at the call site; everything that spins,
// sleeps or wakes is out of line. Locking acquires; unlocking releases.
//
// Contract: each unlock matches a lock of the same mode held by the calling
// thread. Neither mode is reentrant.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/sys/sync/futex.h"

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::sync {

namespace rwlock {
inline constexpr u32 READ_LOCKED = 1;
inline constexpr u32 MASK = (u32{1} << 30) - 1;
inline constexpr u32 WRITE_LOCKED = MASK;
inline constexpr u32 MAX_READERS = MASK - 1;
inline constexpr u32 READERS_WAITING = u32{1} << 30;
inline constexpr u32 WRITERS_WAITING = u32{1} << 31;

constexpr bool is_unlocked(u32 state) { return (state & MASK) == 0; }
constexpr bool is_write_locked(u32 state) { return (state & MASK) == WRITE_LOCKED; }
constexpr bool has_readers_waiting(u32 state) { return (state & READERS_WAITING) != 0; }
constexpr bool has_writers_waiting(u32 state) { return (state & WRITERS_WAITING) != 0; }
// Below the reader limit with nobody waiting: the waiting bits are the top
// bits, so one unsigned compare says both.
constexpr bool is_read_lockable(u32 state) { return state < MAX_READERS; }
// What a reader that has slept may also take: a read-held lock with no
// reader queued, even if a writer waits (it would otherwise starve behind
// writers that keep arriving while readers hold the lock).
constexpr bool is_read_lockable_after_wakeup(u32 state) {
  const u32 readers = state & MASK;
  return readers > 0 && readers < MAX_READERS && !has_readers_waiting(state);
}
constexpr bool has_reached_max_readers(u32 state) { return (state & MASK) == MAX_READERS; }
} // namespace rwlock

class RwLock {
public:
  constexpr RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  bool try_read() {
    u32 state = state_.load(::vesk::core::sync::atomic::memory_order_relaxed);
    while (rwlock::is_read_lockable(state)) {
      if (state_.compare_exchange_weak(state, state + rwlock::READ_LOCKED,
                                       ::vesk::core::sync::atomic::memory_order_acquire,
                                       ::vesk::core::sync::atomic::memory_order_relaxed))
        return true;
    }
    return false;
  }

  void read() {
    u32 state = state_.load(::vesk::core::sync::atomic::memory_order_relaxed);
    if (!rwlock::is_read_lockable(state) ||
        !state_.compare_exchange_weak(state, state + rwlock::READ_LOCKED,
                                      ::vesk::core::sync::atomic::memory_order_acquire,
                                      ::vesk::core::sync::atomic::memory_order_relaxed)) [[unlikely]]
      read_contended();
  }

  void read_unlock() {
    const u32 state =
        state_.fetch_sub(rwlock::READ_LOCKED, ::vesk::core::sync::atomic::memory_order_release) - rwlock::READ_LOCKED;
    // A reader can only be waiting on a read-held lock if a writer is too,
    // so the last reader out only looks at the writers' bit.
    if (rwlock::is_unlocked(state) && rwlock::has_writers_waiting(state)) [[unlikely]]
      wake_writer_or_readers(state);
  }

  // Takes the write lock if nobody holds the lock in either mode; queued
  // waiters do not stop it.
  bool try_write() {
    u32 state = state_.load(::vesk::core::sync::atomic::memory_order_relaxed);
    while (rwlock::is_unlocked(state)) {
      if (state_.compare_exchange_weak(state, state + rwlock::WRITE_LOCKED,
                                       ::vesk::core::sync::atomic::memory_order_acquire,
                                       ::vesk::core::sync::atomic::memory_order_relaxed))
        return true;
    }
    return false;
  }

  void write() {
    u32 expected = 0;
    if (!state_.compare_exchange_strong(expected, rwlock::WRITE_LOCKED,
                                        ::vesk::core::sync::atomic::memory_order_acquire,
                                        ::vesk::core::sync::atomic::memory_order_relaxed)) [[unlikely]]
      write_contended();
  }

  void write_unlock() {
    const u32 state =
        state_.fetch_sub(rwlock::WRITE_LOCKED, ::vesk::core::sync::atomic::memory_order_release) - rwlock::WRITE_LOCKED;
    if (rwlock::has_readers_waiting(state) || rwlock::has_writers_waiting(state)) [[unlikely]]
      wake_writer_or_readers(state);
  }

private:
  [[gnu::visibility("default")]] void read_contended();
  [[gnu::visibility("default")]] void write_contended();
  [[gnu::visibility("default")]] void wake_writer_or_readers(u32 state);
  bool wake_writer();

  futex::Futex state_{0};
  futex::Futex writer_wake_seq_{0};
};

} // namespace vesk::std::sys::sync

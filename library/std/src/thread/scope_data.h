// ScopeData: the bookkeeping a thread scope shares with every thread
// spawned in it: the thread that opened the scope (to be unparked when
// the last of them ends), how many are still running, and whether one of
// them panicked without anybody joining it.
//
// - `increment_num_running_threads()`: before a spawn. Panics "too many
//   running threads in thread scope" (after undoing its increment) when
//   the count passes the largest isize.
// - `decrement_num_running_threads(panicked)`: when a spawned thread's
//   result is dropped; records the panic first, and the last one unparks
//   the scope's thread.
// Nothing allocates.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"
#include "std/src/thread/thread.h"

namespace vesk::std::thread {

struct [[gnu::visibility("default")]] ScopeData {
  Thread main_thread;
  mutable core::sync::atomic::Atomic<usize> num_running_threads{0};
  mutable core::sync::atomic::Atomic<bool> a_thread_panicked{false};

  explicit ScopeData(Thread main) : main_thread(::std::move(main)) {}

  void increment_num_running_threads(Location at = Location::caller()) const {
    if (num_running_threads.fetch_add(1, core::sync::atomic::memory_order_relaxed) > (~usize{0} >> 1)) [[unlikely]]
      overflow(at);
  }
  void decrement_num_running_threads(bool panicked) const;
  [[noreturn, gnu::cold]] void overflow(Location at) const;
};

} // namespace vesk::std::thread

// Bounded spinning before a futex wait: worth it only while a lock is held
// briefly and nobody is queued, so every caller bounds it and stops as soon
// as the word changes in a way that matters.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/sys/sync/futex.h"

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::sync::detail {

// Reloads `word` up to 100 times, a pause instruction before each reload,
// until `stop(value)` holds; the last value read.
template <class Stop> u32 spin_until(const futex::Futex& word, Stop stop) {
  int spins = 100;
  while (true) {
    const u32 value = word.load(::vesk::core::sync::atomic::memory_order_relaxed);
    if (stop(value) || spins == 0) return value;
    __builtin_ia32_pause();
    --spins;
  }
}

} // namespace vesk::std::sys::sync::detail

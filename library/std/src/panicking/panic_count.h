// The panic counts: how many panics are in progress in the process (with
// the abort-always bit) and on this thread (with the running-hook flag).
//
// GLOBAL_PANIC_COUNT is a hint that lets `thread_is_panicking` answer with
// one relaxed load while no thread panics; the thread's own count is the
// truth. Bit 63 of the global word, once set (in a forked child before
// exec), makes every later panic abort without running a hook.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

namespace vesk::std::panicking::panic_count {

inline constexpr u64 ALWAYS_ABORT_FLAG = u64{1} << 63;

[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<u64> GLOBAL_PANIC_COUNT;

enum class PanicVerdict : u8 { AbortFlagSet, HookReentered, Proceed };

// Counts a new panic; `run_panic_hook` becomes the thread's running-hook
// flag. AbortFlagSet leaves the thread's count alone.
[[gnu::visibility("default")]] PanicVerdict increase(bool run_panic_hook);
// A caught panic: both counts down, the running-hook flag cleared.
[[gnu::visibility("default")]] void decrease();
// The hook has returned: the running-hook flag cleared.
[[gnu::visibility("default")]] void finished_panic_hook();
// This thread's count.
[[gnu::visibility("default")]] u64 get_count();
[[gnu::visibility("default")]] bool is_zero_slow_path();
// Sets the abort-always bit; never cleared.
[[gnu::visibility("default")]] void set_always_abort();

// Resume bookkeeping: the counts up without touching the hook flag's
// meaning (cleared), for re-raising a caught payload.
[[gnu::visibility("default")]] bool in_panic_hook();
[[gnu::visibility("default")]] void increase_local_for_resume();

inline bool count_is_zero() {
  return (GLOBAL_PANIC_COUNT.load(core::sync::atomic::Ordering::Relaxed) & ~ALWAYS_ABORT_FLAG) == 0 ||
         is_zero_slow_path();
}

} // namespace vesk::std::panicking::panic_count

namespace vesk::std::panicking {

// True while this thread is panicking (between the panic and its catch).
inline bool thread_is_panicking() { return !panic_count::count_is_zero(); }

} // namespace vesk::std::panicking

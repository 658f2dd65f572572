/*
 * Keeps one process-wide atomic count, whose top bit is the abort flag, and a count with a hook
 * flag for each thread.
 */
#include "std/src/panicking/panic_count.h"

namespace vesk::std::panicking::panic_count {

constinit core::sync::atomic::Atomic<u64> GLOBAL_PANIC_COUNT{0};

namespace {
struct LocalPanicCount {
  u64 count;
  bool in_panic_hook;
};
thread_local LocalPanicCount LOCAL_PANIC_COUNT{0, false};
} // namespace

PanicVerdict increase(bool run_panic_hook) {
  const u64 global = GLOBAL_PANIC_COUNT.fetch_add(1, core::sync::atomic::Ordering::SeqCst) + 1;
  // `fetch_add` returns the old value, hence the `+ 1` above. Both early returns leave the global
  // word raised and the thread's count unchanged; only Proceed raises both.
  if (global & ALWAYS_ABORT_FLAG) return PanicVerdict::AbortFlagSet;
  LocalPanicCount& local = LOCAL_PANIC_COUNT;
  if (local.in_panic_hook) return PanicVerdict::HookReentered;
  local.count += 1;
  local.in_panic_hook = run_panic_hook;
  return PanicVerdict::Proceed;
}

void decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, core::sync::atomic::Ordering::SeqCst);
  LocalPanicCount& local = LOCAL_PANIC_COUNT;
  local.count -= 1;
  local.in_panic_hook = false;
}

void finished_panic_hook() { LOCAL_PANIC_COUNT.in_panic_hook = false; }

u64 get_count() { return LOCAL_PANIC_COUNT.count; }

bool is_zero_slow_path() { return LOCAL_PANIC_COUNT.count == 0; }

void set_always_abort() { GLOBAL_PANIC_COUNT.fetch_or(ALWAYS_ABORT_FLAG, core::sync::atomic::Ordering::Relaxed); }

bool in_panic_hook() { return LOCAL_PANIC_COUNT.in_panic_hook; }

// Only the thread's own count goes up here; the global word stays as it is.
void increase_local_for_resume() {
  LocalPanicCount& local = LOCAL_PANIC_COUNT;
  local.count += 1;
  local.in_panic_hook = false;
}

} // namespace vesk::std::panicking::panic_count

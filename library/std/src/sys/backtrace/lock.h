// The backtrace lock: one process-wide mutex over nothing, held by every
// default panic report, the allocation-failure report and, later,
// backtrace printing, so that reports of concurrent panics never
// interleave with each other or with a backtrace being printed.
//
// The lock does not track panics (a report that panicked aborts the
// process anyway), and it is not reentrant. A report that can start while
// its own thread already holds it (an allocation failing while a panic
// report is being written) asks `held_by_current_thread()` first and goes
// on without it rather than wait for itself. A zero-filled lock is
// unlocked.
#pragma once

#include "std/src/sync/nonpoison/mutex.h"

namespace vesk::std::sys::backtrace {

[[gnu::visibility("default")]] extern std::sync::nonpoison::Mutex<void> LOCK;

// The lock held by this thread; released when destroyed. Move-only.
class [[nodiscard, gnu::visibility("default")]] BacktraceLock {
public:
  BacktraceLock(BacktraceLock && other) noexcept;
  BacktraceLock& operator=(BacktraceLock&&) = delete;
  BacktraceLock(const BacktraceLock&) = delete;
  ~BacktraceLock();

private:
  friend BacktraceLock lock();
  explicit BacktraceLock(std::sync::nonpoison::MutexGuard<void> guard);
  std::sync::nonpoison::MutexGuard<void> guard_;
  bool owns_;
};

[[gnu::visibility("default")]] BacktraceLock lock();
[[gnu::visibility("default")]] bool held_by_current_thread();

} // namespace vesk::std::sys::backtrace

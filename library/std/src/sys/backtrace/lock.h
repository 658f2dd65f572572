// The backtrace lock: one process-wide mutex over nothing, held by every
// default panic report and, later, by backtrace printing, so that reports
// of concurrent panics never interleave with each other or with a
// backtrace being printed.
//
// The lock does not track panics (a report that panicked aborts the
// process anyway), and it is not reentrant: what runs under it must not
// report a panic itself. A zero-filled lock is unlocked.
#pragma once

#include "std/src/sync/nonpoison/mutex.h"

namespace vesk::std::sys::backtrace {

[[gnu::visibility("default")]] extern std::sync::nonpoison::Mutex<void> LOCK;

[[nodiscard]] inline std::sync::nonpoison::MutexGuard<void> lock() { return LOCK.lock(); }

} // namespace vesk::std::sys::backtrace

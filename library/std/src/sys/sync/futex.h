// The futex calls every blocking primitive of the library sleeps and wakes
// through: process-private futexes on 32-bit words.
//
// - `futex_wait(word, expected, timeout)` sleeps while `*word` equals
//   `expected`, at most until the monotonic clock passes now + `timeout`
//   (no timeout, or one too large to add to the clock, means no deadline).
//   The deadline is absolute, so a wait interrupted by a signal (EINTR, which
//   is retried) never extends it. False only when the deadline passed; true
//   on a wake-up, when the word no longer held `expected`, and on any other
//   failure (callers recheck their own condition, so a spurious true is
//   harmless).
// - `futex_wake(word)` wakes one sleeper; true when one was woken.
// - `futex_wake_all(word)` wakes every sleeper.
//
// All three are out of line: they are only reached once a fast path has
// seen contention. The raw system call goes through `FUTEX_SYSCALL`, the
// seam where tests count calls or inject failures (a fake reports a failure
// the C way: errno set, -1 returned); the replacement is process-wide.
// Nothing here allocates.
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/time/duration.h"

#include <time.h>

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::sync::futex {

using core::time::Duration;

// A futex word.
using Futex = ::vesk::core::sync::atomic::Atomic<u32>;

// The raw call, with the argument order of the kernel's futex system call
// (the second timeout slot, uaddr2, is unused by the operations here).
using FutexSyscall = long (*)(u32* word, int operation, u32 value, const struct timespec* timeout, u32* word2,
                              u32 value3);

// glibc's syscall(SYS_futex, ...).
[[gnu::visibility("default")]] long glibc_futex(u32* word, int operation, u32 value, const struct timespec* timeout,
                                                u32* word2, u32 value3);

// The call in use; never null.
[[gnu::visibility("default")]] extern ::vesk::core::sync::atomic::Atomic<FutexSyscall> FUTEX_SYSCALL;

// Installs `call` and returns the previous one.
[[gnu::visibility("default")]] FutexSyscall replace_futex_syscall(FutexSyscall call);

[[gnu::visibility("default")]] bool futex_wait(const Futex* word, u32 expected, Option<Duration> timeout);
[[gnu::visibility("default")]] bool futex_wake(const Futex* word);
[[gnu::visibility("default")]] void futex_wake_all(const Futex* word);

} // namespace vesk::std::sys::sync::futex

// The sleep loops of the std layer's `sleep` and `sleep_until` on the
// monotonic clock.
//
// - `sleep_with(d, nanosleep)`: sleeps `d` in requests the kernel accepts;
//   a signal that interrupts a request does not end it: the time left is
//   slept again. Any other failure is a failed equality assertion of the
//   result against EINTR (a panic).
// - `sleep_until_with(deadline, nanosleep)`: an absolute sleep until the
//   monotonic clock reaches `deadline`; at once for a deadline before the
//   clock's zero. Interruptions are retried; any other failure is a failed
//   equality assertion of the result against 0, with the message "timespec
//   is in range, clockid is valid and kernel should support it" (broken
//   over two lines).
//
// Both take the clock_nanosleep to call: the seam through which tests
// inject interruptions and failures. Nothing here allocates.
#pragma once

#include "core/src/time/duration.h"
#include "std/src/sys/pal/unix/time.h"

#include <time.h>

namespace vesk::std::sys::pal::time {

using NanosleepFn = int (*)(clockid_t clock, int flags, const struct timespec* request, struct timespec* remainder);

[[gnu::visibility("default")]] void sleep_with(Duration duration, NanosleepFn nanosleep);
[[gnu::visibility("default")]] void sleep_until_with(const Timespec& deadline, NanosleepFn nanosleep);

} // namespace vesk::std::sys::pal::time

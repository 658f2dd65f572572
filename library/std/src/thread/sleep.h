// Putting the calling thread to sleep, and yielding the processor.
//
// - `sleep(d)`: at least `d` on the monotonic clock. A zero duration
//   returns at once. A signal that interrupts the sleep does not end it:
//   the time left is slept again. Any other failure of clock_nanosleep is
//   a failed equality assertion of its result against EINTR (a panic).
// - `sleep_ms(ms)`: `sleep` of that many milliseconds.
// - `sleep_until(deadline)`: until the monotonic clock reaches `deadline`;
//   at once for a deadline already past (or before the clock's zero).
//   Interruptions are retried; any other failure is a failed equality
//   assertion of the result against 0, with the message "timespec is in
//   range, clockid is valid and kernel should support it" (broken over two
//   lines).
// - `yield_now()`: sched_yield.
//
// The `detail` forms take the clock_nanosleep to call: the seam through
// which tests inject interruptions and failures. Nothing here allocates.
#pragma once

#include "core/src/time/duration.h"
#include "std/src/sys/pal/unix/sleep.h"
#include "std/src/time/instant.h"

namespace vesk::std::thread {

using core::time::Duration;

[[gnu::visibility("default")]] void sleep(Duration duration);
[[gnu::visibility("default")]] void sleep_ms(u32 ms);
[[gnu::visibility("default")]] void sleep_until(time::Instant deadline);
[[gnu::visibility("default")]] void yield_now();

namespace detail {
using sys::pal::time::NanosleepFn;
[[gnu::visibility("default")]] void sleep_with(Duration duration, NanosleepFn nanosleep);
[[gnu::visibility("default")]] void sleep_until_with(time::Instant deadline, NanosleepFn nanosleep);
} // namespace detail

} // namespace vesk::std::thread

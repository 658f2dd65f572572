/*
 * Two retry loops around the sleep call passed in. The relative one carries the unslept time in
 * secs and nsecs and builds a new request each round; the absolute one repeats a single request.
 * Neither keeps state between calls.
 */
#include "std/src/sys/pal/unix/sleep.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/assert_failed.h"

#include <errno.h>

#include <limits>

namespace vesk::std::sys::pal::time {

void sleep_with(Duration duration, NanosleepFn nanosleep) {
  u64 secs = duration.as_secs();
  long nsecs = duration.subsec_nanos();
  constexpr u64 MAX_REQUEST = static_cast<u64>(::std::numeric_limits<time_t>::max());
  while (secs > 0 || nsecs > 0) {
    struct timespec request {};
    // u64 seconds can exceed time_t: with a 64-bit time_t, 2^63 s becomes a request of 2^63 - 1 s,
    // then one of 1 s.
    request.tv_sec = static_cast<time_t>(secs < MAX_REQUEST ? secs : MAX_REQUEST);
    request.tv_nsec = nsecs;
    secs -= static_cast<u64>(request.tv_sec);
    struct timespec remainder {};
    const int result = nanosleep(CLOCK_MONOTONIC, 0, &request, &remainder);
    if (result == 0) {
      // The fraction went with this request; a further round for leftover seconds must not add it
      // again.
      nsecs = 0;
      continue;
    }
    if (result != EINTR) [[unlikely]] {
      const int interrupted = EINTR;
      core::panicking::assert_failed(core::panicking::AssertKind::Eq, result, interrupted, nullptr);
    }
    // What the signal cut short is slept again.
    secs += static_cast<u64>(remainder.tv_sec);
    // Replaced, not added, since the request held all of nsecs: 5 s cut with 2.3 s left gives secs
    // 2, nsecs 300,000,000.
    nsecs = remainder.tv_nsec;
  }
}

void sleep_until_with(const Timespec& deadline, NanosleepFn nanosleep) {
  const Timespec& t = deadline;
  // Before the clock's zero: certainly past.
  if (t.tv_sec < 0) return;
  const struct timespec request = t.to_timespec();
  while (true) {
    const int result = nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &request, nullptr);
    if (result == 0) return;
    if (result == EINTR) continue;
    const int expected = 0;
    const core::fmt::Arguments message = core::fmt::Arguments::from_str(
        "timespec is in range,\n                         clockid is valid and kernel should support it");
    core::panicking::assert_failed(core::panicking::AssertKind::Eq, result, expected, &message);
  }
}

} // namespace vesk::std::sys::pal::time

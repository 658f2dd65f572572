/*
 * Forwards each call to the OS layer, which does the waiting; the public sleeps pass it the real
 * clock_nanosleep, the detail forms the caller's function.
 */
#include "std/src/thread/sleep.h"

#include "std/src/sys/pal/unix/sleep.h"

namespace vesk::std::thread {

namespace detail {

void sleep_with(Duration duration, NanosleepFn nanosleep) { sys::pal::time::sleep_with(duration, nanosleep); }

void sleep_until_with(time::Instant deadline, NanosleepFn nanosleep) {
  sys::pal::time::sleep_until_with(deadline.as_timespec(), nanosleep);
}

} // namespace detail

void sleep(Duration duration) { sys::pal::time::sleep_with(duration, &sys::pal::time::clock_nanosleep); }

void sleep_ms(u32 ms) { sleep(Duration::from_millis(ms)); }

// The deadline goes down as an absolute time, with no interval computed here.
void sleep_until(time::Instant deadline) {
  sys::pal::time::sleep_until_with(deadline.as_timespec(), &sys::pal::time::clock_nanosleep);
}

void yield_now() { sys::pal::time::yield_now(); }

} // namespace vesk::std::thread

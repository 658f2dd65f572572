// The thread parker: one signed 32-bit futex word per thread (it lives in
// the thread's handle), 0 empty, -1 parked, 1 notified.
//
// - `park(word)`: consumes a pending token and returns at once, or sleeps
//   until `unpark` leaves one (and consumes it). Spurious wake-ups of the
//   futex are absorbed here: `park` returns only with a token.
// - `park_timeout(word, d)`: as `park`, but sleeps at most once, until the
//   monotonic clock passes now + `d`; whatever ends the sleep (token,
//   time-out, a spurious wake-up) leaves the word empty, so a token that
//   raced with the time-out is consumed too.
// - `unpark(word)`: leaves one token (never more than one is pending) and
//   wakes the sleeper if there is one.
//
// Only the owning thread parks on its word; any thread may unpark it. The
// token is set before the wake and the futex compares the word before it
// sleeps, so an unpark between the parker's decrement and its sleep cannot
// be lost. Park acquires what the unparking thread released before its
// unpark. Nothing allocates or fails.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"
#include "core/src/time/duration.h"

namespace vesk::std::sys::sync::thread_parking {

using Parker = core::sync::atomic::Atomic<i32>;

inline constexpr i32 EMPTY = 0;
inline constexpr i32 PARKED = -1;
inline constexpr i32 NOTIFIED = 1;

[[gnu::visibility("default")]] void park(Parker& word);
[[gnu::visibility("default")]] void park_timeout(Parker& word, core::time::Duration timeout);
[[gnu::visibility("default")]] void unpark(Parker& word);

} // namespace vesk::std::sys::sync::thread_parking

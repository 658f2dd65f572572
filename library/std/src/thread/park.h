// Parking the calling thread until another thread unparks it.
//
// Each thread has one token slot. `Thread::unpark()` (from any thread)
// leaves a token; `park()` consumes it, returning at once when it was
// already there and otherwise sleeping until it comes. At most one token
// is pending: two unparks before a park let one park through, and the
// next one sleeps. An unpark that comes before the park is never lost.
//
// - `park()`: until a token comes (no spurious returns).
// - `park_timeout(d)`: until a token comes or `d` has passed on the
//   monotonic clock, whichever is first; either way no token is left
//   afterwards. A zero duration only consumes a pending token. A duration
//   too large for the clock waits without a deadline.
// - `park_timeout_ms(ms)`: `park_timeout` of that many milliseconds.
//
// Parking is for building blocking structures: an unpark says "look
// again", so callers re-check their own condition after every return.
// The free functions act on `current()`'s handle (made first when the
// thread has none); a panic while getting it (the thread's local data is
// already destroyed) ends the process with "fatal runtime error: an
// irrecoverable error occurred while synchronizing threads". Nothing
// allocates beyond that handle.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/time/duration.h"
#include "std/src/thread/thread.h"

namespace vesk::std::thread {

[[gnu::visibility("default")]] void park();
[[gnu::visibility("default")]] void park_timeout(core::time::Duration timeout);
[[gnu::visibility("default")]] void park_timeout_ms(u32 ms);

} // namespace vesk::std::thread

/// \file
/// vesk/time.h: durations, clocks and sleeping.
///
/// `Duration` is a span of seconds and nanoseconds whose arithmetic panics on
/// overflow (the `checked_*` forms return an Option); `Instant` is a
/// monotonic clock reading, `SystemTime` the wall clock; `thread::sleep`
/// waits at least the given duration.
#pragma once

#include "core/src/time/duration.h"
#include "std/src/thread/sleep.h"
#include "std/src/time/instant.h"
#include "std/src/time/system_time.h"

namespace vesk::time {
using ::vesk::core::time::Duration;
using ::vesk::core::time::TryFromFloatSecsError;
using ::vesk::std::time::Instant;
using ::vesk::std::time::SystemTime;
using ::vesk::std::time::SystemTimeError;
} // namespace vesk::time

namespace vesk::thread {
using ::vesk::std::thread::sleep;
using ::vesk::std::thread::sleep_until;
using ::vesk::std::thread::yield_now;
} // namespace vesk::thread

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

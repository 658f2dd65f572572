// Timespec: the OS layer's time point, under both clocks of the std layer
// (Instant reads CLOCK_MONOTONIC, SystemTime CLOCK_REALTIME), and the clock
// system calls.
//
// A Timespec is signed seconds and nanoseconds always in 0..999,999,999,
// ordered by seconds, then nanoseconds. Its arithmetic with a Duration is
// exact: a result is none only when its true value lies outside the i64
// seconds (so -1 s plus 2^63 s fits, and 2^63 s or more from anywhere never
// does). The difference of two points is a Duration when the first is the
// later one, else the distance the other way round as the error.
//
// The system calls: `now` reads a clock (clock_gettime) and panics as an
// unwrapped error should the kernel refuse or report an impossible
// nanosecond value; `clock_nanosleep` passes its result through (the error
// number itself, as glibc returns it; errno is not involved). Nothing here
// allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "core/src/time/duration.h"

#include <sched.h>
#include <time.h>

#include <compare>
#include <limits>

namespace vesk::std::sys::pal::time {

using core::time::Duration;
using core::time::NANOS_PER_SEC;

struct Timespec {
  i64 tv_sec;
  u32 tv_nsec;

  static constexpr Timespec zero() { return {0, 0}; }
  // The largest and the smallest point.
  static constexpr Timespec max() { return {::std::numeric_limits<i64>::max(), NANOS_PER_SEC - 1}; }
  static constexpr Timespec min() { return {::std::numeric_limits<i64>::min(), 0}; }

  // The point of raw fields; the error "invalid timestamp" (InvalidData)
  // when `nsec` is outside 0..999,999,999.
  [[gnu::visibility("default")]] static core::io::Result<Timespec> from_parts(i64 sec, i64 nsec);

  // Reads `clock` with clock_gettime. Panics "called `Result::unwrap()` on
  // an `Err` value: " with the OS error when the call fails, or with the
  // "invalid timestamp" error. Inline: the clock read is the whole cost of
  // the clocks, so the program calls clock_gettime (the vDSO) directly and
  // only the failures are out of line.
  static Timespec now(clockid_t clock);

  constexpr Option<Timespec> checked_add_duration(const Duration& duration) const {
    // The builtins compute in infinite precision, so a signed plus an
    // unsigned value overflows only when the true sum does not fit.
    i64 sec;
    if (__builtin_add_overflow(tv_sec, duration.as_secs(), &sec)) return None;
    u32 nsec = tv_nsec + duration.subsec_nanos();
    if (nsec >= NANOS_PER_SEC) {
      nsec -= NANOS_PER_SEC;
      if (__builtin_add_overflow(sec, 1, &sec)) return None;
    }
    return Timespec{sec, nsec};
  }

  constexpr Option<Timespec> checked_sub_duration(const Duration& duration) const {
    i64 sec;
    if (__builtin_sub_overflow(tv_sec, duration.as_secs(), &sec)) return None;
    u32 nsec = tv_nsec;
    if (nsec < duration.subsec_nanos()) {
      nsec += NANOS_PER_SEC;
      if (__builtin_sub_overflow(sec, 1, &sec)) return None;
    }
    return Timespec{sec, nsec - duration.subsec_nanos()};
  }

  // self - other when self is not earlier; otherwise other - self as the
  // error.
  constexpr core::result::Result<Duration, Duration> sub_timespec(const Timespec& other) const {
    if (*this < other) return Err(other.forward_distance(*this));
    return Ok(forward_distance(other));
  }

  // The kernel's form.
  constexpr struct timespec to_timespec() const {
    struct timespec out {};
    out.tv_sec = tv_sec;
    out.tv_nsec = tv_nsec;
    return out;
  }

  friend constexpr auto operator<=>(const Timespec&, const Timespec&) = default;
  friend constexpr bool operator==(const Timespec&, const Timespec&) = default;

private:
  // self - earlier, for `earlier` not later than self. The seconds are the
  // wrapping unsigned difference, which is exact because it is at most
  // 2^64 - 1.
  constexpr Duration forward_distance(const Timespec& earlier) const {
    u64 sec = static_cast<u64>(tv_sec) - static_cast<u64>(earlier.tv_sec);
    u32 nsec;
    if (tv_nsec >= earlier.tv_nsec) {
      nsec = tv_nsec - earlier.tv_nsec;
    } else {
      sec -= 1;
      nsec = tv_nsec + NANOS_PER_SEC - earlier.tv_nsec;
    }
    return Duration(sec, nsec);
  }
};

namespace detail {
// The failures of `now`: the OS error of the failed call (errno, read at
// once), or "invalid timestamp" for the nanoseconds the clock gave.
[[noreturn, gnu::cold, gnu::visibility("default")]] void clock_gettime_failed();
[[noreturn, gnu::cold, gnu::visibility("default")]] void invalid_clock_reading(long nsec);
} // namespace detail

inline Timespec Timespec::now(clockid_t clock) {
  struct timespec t;
  if (::clock_gettime(clock, &t) == -1) [[unlikely]]
    detail::clock_gettime_failed();
  if (static_cast<unsigned long>(t.tv_nsec) >= NANOS_PER_SEC) [[unlikely]]
    detail::invalid_clock_reading(t.tv_nsec);
  return Timespec{t.tv_sec, static_cast<u32>(t.tv_nsec)};
}

// clock_nanosleep: 0, or the error number it reports (EINTR when a signal
// interrupted it; the time left is then in `remainder` for a relative
// request).
inline int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remainder) {
  return ::clock_nanosleep(clock, flags, request, remainder);
}

// sched_yield, whose result means nothing on Linux.
inline void yield_now() { (void)::sched_yield(); }

} // namespace vesk::std::sys::pal::time

namespace vesk::core::fmt {
// "Timespec { tv_sec: 1, tv_nsec: 5 }".
template <> struct Debug<std::sys::pal::time::Timespec> {
  [[gnu::visibility("default")]] static Result fmt(const std::sys::pal::time::Timespec& t, Formatter& f);
};
} // namespace vesk::core::fmt

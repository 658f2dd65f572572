// SystemTime: a reading of the wall clock (CLOCK_REALTIME), for
// timestamps; UNIX_EPOCH, its zero; SystemTimeError, what a difference
// reports when the wall clock went the other way.
//
// The wall clock may jump, so differences are fallible: `duration_since`
// and `elapsed` give a SystemTimeError carrying how much later the other
// time was. Adding or subtracting a Duration is exact: `checked_` forms
// give none when the seconds leave the i64 range, `saturating_` forms
// clamp to MAX ({2^63 - 1 s, 999999999 ns}) or MIN ({-2^63 s, 0 ns}), and
// the operators panic with "overflow when adding duration to `SystemTime`"
// or "overflow when subtracting duration from `SystemTime`" at the
// library's own location.
//
// Debug shows the raw reading: "SystemTime { tv_sec: 1, tv_nsec: 2 }".
// SystemTimeError displays "second time provided was later than self"; its
// Debug is "SystemTimeError(1.5s)". Nothing here allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "core/src/time/duration.h"
#include "std/src/sys/pal/unix/time.h"

#include <compare>

namespace vesk::std::time {

using core::time::Duration;
using sys::pal::time::Timespec;

namespace detail {
[[noreturn, gnu::cold, gnu::visibility("default")]] void system_time_add_overflow();
[[noreturn, gnu::cold, gnu::visibility("default")]] void system_time_sub_overflow();
} // namespace detail

class SystemTimeError {
public:
  explicit constexpr SystemTimeError(Duration duration) : duration_(duration) {}
  // How much later the other time was.
  constexpr Duration duration() const { return duration_; }
  friend constexpr bool operator==(const SystemTimeError&, const SystemTimeError&) = default;

private:
  Duration duration_;
};

class SystemTime {
public:
  static const SystemTime UNIX_EPOCH;
  static const SystemTime MAX;
  static const SystemTime MIN;

  // The wall clock now.
  static SystemTime now() { return SystemTime(Timespec::now(CLOCK_REALTIME)); }

  static constexpr SystemTime from_timespec(Timespec t) { return SystemTime(t); }
  constexpr const Timespec& as_timespec() const { return t_; }

  // self - earlier, or the error with earlier - self when `earlier` is
  // later.
  constexpr core::result::Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const {
    const auto difference = t_.sub_timespec(earlier.t_);
    if (difference.is_err()) return Err(SystemTimeError(difference.error()));
    return Ok(*difference);
  }
  // self - earlier; zero when `earlier` is later.
  constexpr Duration saturating_duration_since(SystemTime earlier) const {
    const auto difference = t_.sub_timespec(earlier.t_);
    return difference.is_ok() ? *difference : Duration::ZERO;
  }
  // now().duration_since(self).
  core::result::Result<Duration, SystemTimeError> elapsed() const { return now().duration_since(*this); }

  constexpr Option<SystemTime> checked_add(Duration duration) const {
    const Option<Timespec> t = t_.checked_add_duration(duration);
    if (t.is_none()) return None;
    return SystemTime(*t);
  }
  constexpr Option<SystemTime> checked_sub(Duration duration) const {
    const Option<Timespec> t = t_.checked_sub_duration(duration);
    if (t.is_none()) return None;
    return SystemTime(*t);
  }
  constexpr SystemTime saturating_add(Duration duration) const {
    const Option<SystemTime> sum = checked_add(duration);
    return sum.is_some() ? *sum : SystemTime(Timespec::max());
  }
  constexpr SystemTime saturating_sub(Duration duration) const {
    const Option<SystemTime> difference = checked_sub(duration);
    return difference.is_some() ? *difference : SystemTime(Timespec::min());
  }

  friend constexpr SystemTime operator+(SystemTime time, Duration duration) {
    const Option<SystemTime> sum = time.checked_add(duration);
    if (sum.is_none()) [[unlikely]]
      detail::system_time_add_overflow();
    return *sum;
  }
  friend constexpr SystemTime operator-(SystemTime time, Duration duration) {
    const Option<SystemTime> difference = time.checked_sub(duration);
    if (difference.is_none()) [[unlikely]]
      detail::system_time_sub_overflow();
    return *difference;
  }
  constexpr SystemTime& operator+=(Duration duration) { return *this = *this + duration; }
  constexpr SystemTime& operator-=(Duration duration) { return *this = *this - duration; }

  friend constexpr auto operator<=>(const SystemTime&, const SystemTime&) = default;
  friend constexpr bool operator==(const SystemTime&, const SystemTime&) = default;

private:
  explicit constexpr SystemTime(Timespec t) : t_(t) {}
  Timespec t_;
};

inline constexpr SystemTime SystemTime::UNIX_EPOCH = SystemTime::from_timespec(Timespec::zero());
inline constexpr SystemTime SystemTime::MAX = SystemTime::from_timespec(Timespec::max());
inline constexpr SystemTime SystemTime::MIN = SystemTime::from_timespec(Timespec::min());

// {0 s, 0 ns}: 1970-01-01 00:00:00 UTC.
inline constexpr SystemTime UNIX_EPOCH = SystemTime::UNIX_EPOCH;

} // namespace vesk::std::time

namespace vesk::core::fmt {
template <> struct Debug<std::time::SystemTime> {
  [[gnu::visibility("default")]] static Result fmt(const std::time::SystemTime& time, Formatter& f);
};
template <> struct Display<std::time::SystemTimeError> {
  static Result fmt(const std::time::SystemTimeError&, Formatter& f) {
    return f.write_str("second time provided was later than self");
  }
};
template <> struct Debug<std::time::SystemTimeError> {
  [[gnu::visibility("default")]] static Result fmt(const std::time::SystemTimeError& error, Formatter& f);
};
} // namespace vesk::core::fmt

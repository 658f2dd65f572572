// Instant: a reading of the monotonic clock (CLOCK_MONOTONIC), for
// measuring intervals.
//
// An Instant never goes backwards within the process. Differences of two
// instants never fail: when the other one is later they are zero
// (`duration_since`, `saturating_duration_since` and `-` are the same
// operation; `checked_duration_since` gives none instead). Adding or
// subtracting a Duration is exact; `checked_` forms give none when the
// seconds leave the i64 range, the operators panic with "overflow when
// adding duration to instant" or "overflow when subtracting duration from
// instant" at the library's own location.
//
// Debug shows the raw reading: "Instant { tv_sec: 12, tv_nsec: 345 }".
// Nothing here allocates; `now` is one system call (usually served by the
// vDSO without entering the kernel).
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/time/duration.h"
#include "std/src/sys/pal/unix/time.h"

#include <compare>

namespace vesk::std::time {

using core::time::Duration;
using sys::pal::time::Timespec;

namespace detail {
[[noreturn, gnu::cold, gnu::visibility("default")]] void instant_add_overflow();
[[noreturn, gnu::cold, gnu::visibility("default")]] void instant_sub_overflow();
} // namespace detail

class Instant {
public:
  // The monotonic clock now.
  static Instant now() { return Instant(Timespec::now(CLOCK_MONOTONIC)); }

  // An instant of the OS layer's reading (what `now` reads, or a deadline
  // computed from one).
  static constexpr Instant from_timespec(Timespec t) { return Instant(t); }
  constexpr const Timespec& as_timespec() const { return t_; }

  // self - earlier; none when `earlier` is later.
  constexpr Option<Duration> checked_duration_since(Instant earlier) const {
    const auto difference = t_.sub_timespec(earlier.t_);
    if (difference.is_err()) return None;
    return *difference;
  }
  // self - earlier; zero when `earlier` is later.
  constexpr Duration duration_since(Instant earlier) const {
    const auto difference = t_.sub_timespec(earlier.t_);
    return difference.is_ok() ? *difference : Duration::ZERO;
  }
  constexpr Duration saturating_duration_since(Instant earlier) const { return duration_since(earlier); }
  // now() - self, zero if the clock reads earlier.
  Duration elapsed() const { return now().duration_since(*this); }

  constexpr Option<Instant> checked_add(Duration duration) const {
    const Option<Timespec> t = t_.checked_add_duration(duration);
    if (t.is_none()) return None;
    return Instant(*t);
  }
  constexpr Option<Instant> checked_sub(Duration duration) const {
    const Option<Timespec> t = t_.checked_sub_duration(duration);
    if (t.is_none()) return None;
    return Instant(*t);
  }

  friend constexpr Instant operator+(Instant instant, Duration duration) {
    const Option<Instant> sum = instant.checked_add(duration);
    if (sum.is_none()) [[unlikely]]
      detail::instant_add_overflow();
    return *sum;
  }
  friend constexpr Instant operator-(Instant instant, Duration duration) {
    const Option<Instant> difference = instant.checked_sub(duration);
    if (difference.is_none()) [[unlikely]]
      detail::instant_sub_overflow();
    return *difference;
  }
  friend constexpr Duration operator-(Instant later, Instant earlier) { return later.duration_since(earlier); }
  constexpr Instant& operator+=(Duration duration) { return *this = *this + duration; }
  constexpr Instant& operator-=(Duration duration) { return *this = *this - duration; }

  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
  friend constexpr bool operator==(const Instant&, const Instant&) = default;

private:
  explicit constexpr Instant(Timespec t) : t_(t) {}
  Timespec t_;
};

} // namespace vesk::std::time

namespace vesk::core::fmt {
template <> struct Debug<std::time::Instant> {
  [[gnu::visibility("default")]] static Result fmt(const std::time::Instant& instant, Formatter& f);
};
} // namespace vesk::core::fmt

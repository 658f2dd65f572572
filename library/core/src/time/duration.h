// Duration: a span of time, whole seconds (u64) and nanoseconds (u32,
// always below 1,000,000,000). TryFromFloatSecsError: why a float number of
// seconds has no Duration.
//
// Arithmetic is exact. Every operation that could overflow comes in three
// forms: `checked_` (none on overflow), `saturating_` (clamps to ZERO or
// MAX) and the operator, which panics with a fixed message at the library's
// own location:
//
//   +   "overflow when adding durations"
//   -   "overflow when subtracting durations"
//   *   "overflow when multiplying duration by scalar"
//   /   "divide by zero error when dividing duration by scalar"
//
// The constructor normalises a nanosecond count of a second or more into
// the seconds and panics with "overflow in Duration::new" (at the caller's
// location) when the seconds overflow.
//
// Float conversions round to the nearest nanosecond, ties to even, exactly:
// the float's value is taken bit for bit, never through an intermediate
// product that rounds. A value that rounds to zero converts to ZERO even if
// it is negative; any other negative value (negative infinity too) is
// Negative; NaN, positive infinity and values of 2^64 seconds or more after
// rounding are OverflowOrNan.
//
// Debug: the largest unit that fits ("1.5s", "1.000001ms", "1.5µs",
// "999ns"), the fraction without trailing zeros, rounded half to even to
// the precision when one is given, "+" with the plus flag, and padded to
// the width (left-aligned by default).
//
// Nothing here allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <compare>
#include <limits>

namespace vesk::core::time {

inline constexpr u32 NANOS_PER_SEC = 1'000'000'000;
inline constexpr u32 NANOS_PER_MILLI = 1'000'000;
inline constexpr u32 NANOS_PER_MICRO = 1'000;
inline constexpr u64 MILLIS_PER_SEC = 1'000;
inline constexpr u64 MICROS_PER_SEC = 1'000'000;

enum class TryFromFloatSecsErrorKind : u8 {
  Negative,      // "cannot convert float seconds to Duration: value is negative"
  OverflowOrNan, // "cannot convert float seconds to Duration: value is either too big or NaN"
};

class TryFromFloatSecsError {
public:
  explicit constexpr TryFromFloatSecsError(TryFromFloatSecsErrorKind kind) : kind_(kind) {}
  constexpr TryFromFloatSecsErrorKind kind() const { return kind_; }
  // The message that Display writes.
  [[gnu::visibility("default")]] str::Str description() const;
  friend constexpr bool operator==(const TryFromFloatSecsError&, const TryFromFloatSecsError&) = default;

private:
  TryFromFloatSecsErrorKind kind_;
};

namespace detail {
[[noreturn, gnu::cold, gnu::visibility("default")]] void new_overflow(const panic::Location& at);
[[noreturn, gnu::cold, gnu::visibility("default")]] void add_overflow();
[[noreturn, gnu::cold, gnu::visibility("default")]] void sub_overflow();
[[noreturn, gnu::cold, gnu::visibility("default")]] void mul_overflow();
[[noreturn, gnu::cold, gnu::visibility("default")]] void div_by_zero();
[[noreturn, gnu::cold, gnu::visibility("default")]] void float_secs_failed(TryFromFloatSecsError error,
                                                                           const panic::Location& at);
} // namespace detail

class Duration {
public:
  static const Duration ZERO;
  static const Duration MAX;
  static const Duration SECOND;
  static const Duration MILLISECOND;
  static const Duration MICROSECOND;
  static const Duration NANOSECOND;

  // ZERO.
  constexpr Duration() = default;
  // `secs` seconds plus `nanos` nanoseconds; whole seconds in `nanos` move
  // into the seconds. Panics "overflow in Duration::new" at `at` when they
  // do not fit.
  constexpr Duration(u64 secs, u32 nanos, panic::Location at = panic::Location::caller()) {
    if (nanos < NANOS_PER_SEC) [[likely]] {
      secs_ = secs;
      nanos_ = nanos;
      return;
    }
    const u64 extra = nanos / NANOS_PER_SEC;
    if (__builtin_add_overflow(secs, extra, &secs_)) detail::new_overflow(at);
    nanos_ = nanos % NANOS_PER_SEC;
  }

  static constexpr Duration from_secs(u64 secs) { return from_parts(secs, 0); }
  static constexpr Duration from_millis(u64 millis) {
    return from_parts(millis / MILLIS_PER_SEC, static_cast<u32>(millis % MILLIS_PER_SEC) * NANOS_PER_MILLI);
  }
  static constexpr Duration from_micros(u64 micros) {
    return from_parts(micros / MICROS_PER_SEC, static_cast<u32>(micros % MICROS_PER_SEC) * NANOS_PER_MICRO);
  }
  static constexpr Duration from_nanos(u64 nanos) {
    return from_parts(nanos / NANOS_PER_SEC, static_cast<u32>(nanos % NANOS_PER_SEC));
  }
  // A nanosecond count that may exceed u64; none when the seconds do not
  // fit.
  static constexpr Option<Duration> checked_from_nanos_u128(u128 nanos) {
    const u128 secs = nanos / NANOS_PER_SEC;
    if (secs > ::std::numeric_limits<u64>::max()) return None;
    return from_parts(static_cast<u64>(secs), static_cast<u32>(nanos % NANOS_PER_SEC));
  }

  // The nearest Duration to `secs` seconds (ties to even), or why there is
  // none.
  [[gnu::visibility("default")]] static result::Result<Duration, TryFromFloatSecsError> try_from_secs_f64(double secs);
  [[gnu::visibility("default")]] static result::Result<Duration, TryFromFloatSecsError> try_from_secs_f32(float secs);
  // The same; panics with the error's message at `at` when there is none.
  static Duration from_secs_f64(double secs, panic::Location at = panic::Location::caller()) {
    auto result = try_from_secs_f64(secs);
    if (result.is_err()) [[unlikely]]
      detail::float_secs_failed(result.error(), at);
    return *result;
  }
  static Duration from_secs_f32(float secs, panic::Location at = panic::Location::caller()) {
    auto result = try_from_secs_f32(secs);
    if (result.is_err()) [[unlikely]]
      detail::float_secs_failed(result.error(), at);
    return *result;
  }

  constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }
  // The whole seconds.
  constexpr u64 as_secs() const { return secs_; }
  // The fraction of a second in milliseconds, microseconds or nanoseconds.
  constexpr u32 subsec_millis() const { return nanos_ / NANOS_PER_MILLI; }
  constexpr u32 subsec_micros() const { return nanos_ / NANOS_PER_MICRO; }
  constexpr u32 subsec_nanos() const { return nanos_; }
  // The whole span in milliseconds, microseconds or nanoseconds (rounded
  // down).
  constexpr u128 as_millis() const { return static_cast<u128>(secs_) * MILLIS_PER_SEC + nanos_ / NANOS_PER_MILLI; }
  constexpr u128 as_micros() const { return static_cast<u128>(secs_) * MICROS_PER_SEC + nanos_ / NANOS_PER_MICRO; }
  constexpr u128 as_nanos() const { return static_cast<u128>(secs_) * NANOS_PER_SEC + nanos_; }
  // The span in seconds or milliseconds as the nearest float.
  constexpr double as_secs_f64() const {
    return static_cast<double>(secs_) + static_cast<double>(nanos_) / static_cast<double>(NANOS_PER_SEC);
  }
  constexpr float as_secs_f32() const {
    return static_cast<float>(secs_) + static_cast<float>(nanos_) / static_cast<float>(NANOS_PER_SEC);
  }
  constexpr double as_millis_f64() const {
    return static_cast<double>(secs_) * 1e3 + static_cast<double>(nanos_) / static_cast<double>(NANOS_PER_MILLI);
  }
  constexpr float as_millis_f32() const {
    return static_cast<float>(secs_) * 1e3f + static_cast<float>(nanos_) / static_cast<float>(NANOS_PER_MILLI);
  }

  constexpr Option<Duration> checked_add(Duration other) const {
    u64 secs;
    if (__builtin_add_overflow(secs_, other.secs_, &secs)) return None;
    u32 nanos = nanos_ + other.nanos_;
    if (nanos >= NANOS_PER_SEC) {
      nanos -= NANOS_PER_SEC;
      if (__builtin_add_overflow(secs, u64{1}, &secs)) return None;
    }
    return from_parts(secs, nanos);
  }
  constexpr Option<Duration> checked_sub(Duration other) const {
    u64 secs;
    if (__builtin_sub_overflow(secs_, other.secs_, &secs)) return None;
    u32 nanos;
    if (nanos_ >= other.nanos_) {
      nanos = nanos_ - other.nanos_;
    } else {
      if (secs == 0) return None;
      secs -= 1;
      nanos = nanos_ + NANOS_PER_SEC - other.nanos_;
    }
    return from_parts(secs, nanos);
  }
  constexpr Option<Duration> checked_mul(u32 factor) const {
    const u64 total_nanos = static_cast<u64>(nanos_) * factor;
    u64 secs;
    if (__builtin_mul_overflow(secs_, static_cast<u64>(factor), &secs)) return None;
    if (__builtin_add_overflow(secs, total_nanos / NANOS_PER_SEC, &secs)) return None;
    return from_parts(secs, static_cast<u32>(total_nanos % NANOS_PER_SEC));
  }
  // Rounded down to the nanosecond; none for a divisor of zero.
  constexpr Option<Duration> checked_div(u32 divisor) const {
    if (divisor == 0) return None;
    const u64 secs = secs_ / divisor;
    // The seconds left over, below `divisor`, so their nanoseconds and the
    // fraction fit a u64 (below 2^32 * 10^9) and divide exactly once.
    const u64 carry = secs_ - secs * divisor;
    const u64 rest = carry * NANOS_PER_SEC + nanos_;
    return from_parts(secs, static_cast<u32>(rest / divisor));
  }

  constexpr Duration saturating_add(Duration other) const {
    const Option<Duration> sum = checked_add(other);
    return sum.is_some() ? *sum : MAX_VALUE();
  }
  constexpr Duration saturating_sub(Duration other) const {
    const Option<Duration> difference = checked_sub(other);
    return difference.is_some() ? *difference : Duration();
  }
  constexpr Duration saturating_mul(u32 factor) const {
    const Option<Duration> product = checked_mul(factor);
    return product.is_some() ? *product : MAX_VALUE();
  }
  // The distance between the two, whichever is larger.
  constexpr Duration abs_diff(Duration other) const {
    return *this > other ? *checked_sub(other) : *other.checked_sub(*this);
  }

  // Through the float forms: the product or quotient in seconds, converted
  // back as `from_secs_f64` does (and panicking as it does, at `at`).
  Duration mul_f64(double factor, panic::Location at = panic::Location::caller()) const {
    return from_secs_f64(factor * as_secs_f64(), at);
  }
  Duration mul_f32(float factor, panic::Location at = panic::Location::caller()) const {
    return from_secs_f32(factor * as_secs_f32(), at);
  }
  Duration div_f64(double divisor, panic::Location at = panic::Location::caller()) const {
    return from_secs_f64(as_secs_f64() / divisor, at);
  }
  Duration div_f32(float divisor, panic::Location at = panic::Location::caller()) const {
    return from_secs_f32(as_secs_f32() / divisor, at);
  }
  // How many times `other` fits into this duration, as a float.
  constexpr double div_duration_f64(Duration other) const {
    return (static_cast<double>(secs_) * NANOS_PER_SEC + nanos_) /
           (static_cast<double>(other.secs_) * NANOS_PER_SEC + other.nanos_);
  }
  constexpr float div_duration_f32(Duration other) const {
    return (static_cast<float>(secs_) * static_cast<float>(NANOS_PER_SEC) + static_cast<float>(nanos_)) /
           (static_cast<float>(other.secs_) * static_cast<float>(NANOS_PER_SEC) + static_cast<float>(other.nanos_));
  }

  friend constexpr Duration operator+(Duration a, Duration b) {
    const Option<Duration> sum = a.checked_add(b);
    if (sum.is_none()) [[unlikely]]
      detail::add_overflow();
    return *sum;
  }
  friend constexpr Duration operator-(Duration a, Duration b) {
    const Option<Duration> difference = a.checked_sub(b);
    if (difference.is_none()) [[unlikely]]
      detail::sub_overflow();
    return *difference;
  }
  friend constexpr Duration operator*(Duration a, u32 factor) {
    const Option<Duration> product = a.checked_mul(factor);
    if (product.is_none()) [[unlikely]]
      detail::mul_overflow();
    return *product;
  }
  friend constexpr Duration operator*(u32 factor, Duration a) { return a * factor; }
  friend constexpr Duration operator/(Duration a, u32 divisor) {
    if (divisor == 0) [[unlikely]]
      detail::div_by_zero();
    return *a.checked_div(divisor);
  }
  constexpr Duration& operator+=(Duration other) { return *this = *this + other; }
  constexpr Duration& operator-=(Duration other) { return *this = *this - other; }
  constexpr Duration& operator*=(u32 factor) { return *this = *this * factor; }
  constexpr Duration& operator/=(u32 divisor) { return *this = *this / divisor; }

  // By seconds, then nanoseconds.
  friend constexpr auto operator<=>(const Duration&, const Duration&) = default;
  friend constexpr bool operator==(const Duration&, const Duration&) = default;

private:
  static constexpr Duration from_parts(u64 secs, u32 nanos) {
    Duration d;
    d.secs_ = secs;
    d.nanos_ = nanos;
    return d;
  }
  static constexpr Duration MAX_VALUE() { return from_parts(::std::numeric_limits<u64>::max(), NANOS_PER_SEC - 1); }

  u64 secs_ = 0;
  u32 nanos_ = 0;
};

inline constexpr Duration Duration::ZERO{};
inline constexpr Duration Duration::MAX = Duration::MAX_VALUE();
inline constexpr Duration Duration::SECOND = Duration::from_secs(1);
inline constexpr Duration Duration::MILLISECOND = Duration::from_millis(1);
inline constexpr Duration Duration::MICROSECOND = Duration::from_micros(1);
inline constexpr Duration Duration::NANOSECOND = Duration::from_nanos(1);

} // namespace vesk::core::time

namespace vesk::core::fmt {

template <> struct Debug<time::Duration> {
  [[gnu::visibility("default")]] static Result fmt(const time::Duration& duration, Formatter& f);
};
// The message, through `Formatter::pad`.
template <> struct Display<time::TryFromFloatSecsError> {
  static Result fmt(const time::TryFromFloatSecsError& error, Formatter& f) { return f.pad(error.description()); }
};
// "TryFromFloatSecsError { kind: Negative }" (or OverflowOrNan).
template <> struct Debug<time::TryFromFloatSecsErrorKind> {
  [[gnu::visibility("default")]] static Result fmt(const time::TryFromFloatSecsErrorKind& kind, Formatter& f);
};
template <> struct Debug<time::TryFromFloatSecsError> {
  [[gnu::visibility("default")]] static Result fmt(const time::TryFromFloatSecsError& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::time::Duration;
} // namespace vesk

// Integer roots, logarithms, distances and powers of two.
//
//   isqrt(n)               the largest r with r * r <= n; a negative n
//                          panics "argument of integer square root cannot
//                          be negative"; checked_isqrt gives None instead
//   ilog2(n), ilog10(n)    the floor of the logarithm, as u32; n <= 0
//   ilog(n, base)          panics "argument of integer logarithm must be
//                          positive", a base below 2 panics "base of integer
//                          logarithm must be at least 2"; the checked_ forms
//                          give None for either
//   abs_diff(a, b)         |a - b| in the unsigned type of the same width
//   midpoint(a, b)         (a + b) / 2 computed without overflow, rounded
//                          down for unsigned and toward zero for signed types
//   is_power_of_two(n)     unsigned n with exactly one bit set
//   next_power_of_two(n)   the smallest power of two >= n (1 for 0); when it
//                          does not fit, panics "attempt to add with
//                          overflow"; checked_next_power_of_two gives None
//
// The panics name the caller's line. Nothing allocates.
#pragma once

#include "core/src/num/int_bits.h"
#include "core/src/num/int_limits.h"
#include "core/src/num/overflow_panic.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::num {

namespace detail {

// The integer square root digit by digit, two bits at a time: no division,
// exact for every width.
template <class U> constexpr U unsigned_isqrt(U n) {
  if (n < 2) return n;
  U remainder = n;
  U root = 0;
  // The highest power of four not above n.
  U bit = static_cast<U>(U(1) << ((BITS<U> - 1 - leading_zeros_of(n)) & ~1u));
  while (bit != 0) {
    if (remainder >= static_cast<U>(root + bit)) {
      remainder = static_cast<U>(remainder - (root + bit));
      root = static_cast<U>((root >> 1) + bit);
    } else {
      root = static_cast<U>(root >> 1);
    }
    bit = static_cast<U>(bit >> 2);
  }
  return root;
}

template <Integer T> constexpr bool positive(T value) { return value > T(0); }

template <class U> constexpr u32 unsigned_ilog(U n, U base) {
  u32 log = 0;
  while (n >= base) {
    n = static_cast<U>(n / base);
    ++log;
  }
  return log;
}

template <class U> constexpr u32 unsigned_ilog10(U n) {
  u32 log = 0;
  // 128-bit division is slow: large values drop nineteen digits at a time.
  if constexpr (sizeof(U) > 8) {
    constexpr U CHUNK = 10000000000000000000u;
    while (n >= CHUNK) {
      n = static_cast<U>(n / CHUNK);
      log += 19;
    }
    return log + unsigned_ilog10(static_cast<u64>(n));
  } else {
    u64 value = n;
    while (value >= 10) {
      value /= 10;
      ++log;
    }
    return log;
  }
}

[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_for_small_log_base(const panic::Location& location);

} // namespace detail

template <UnsignedInteger T> constexpr T isqrt(T n) { return detail::unsigned_isqrt(n); }
template <SignedInteger T> constexpr T isqrt(T n, const panic::Location& location = panic::Location::caller()) {
  if (n < T(0)) [[unlikely]]
    int_sqrt::panic_for_negative_argument(panic::Location(location));
  return static_cast<T>(detail::unsigned_isqrt(static_cast<Unsigned<T>>(n)));
}
template <Integer T> constexpr option::Option<T> checked_isqrt(T n) {
  if constexpr (SignedInteger<T>) {
    if (n < T(0)) return option::None;
  }
  return static_cast<T>(detail::unsigned_isqrt(static_cast<Unsigned<T>>(n)));
}

template <Integer T> constexpr option::Option<u32> checked_ilog2(T n) {
  if (!detail::positive(n)) return option::None;
  return BITS<T> - 1 - leading_zeros(n);
}
template <Integer T> constexpr u32 ilog2(T n, const panic::Location& location = panic::Location::caller()) {
  if (!detail::positive(n)) [[unlikely]]
    int_log10::panic_for_nonpositive_argument(panic::Location(location));
  return BITS<T> - 1 - leading_zeros(n);
}
template <Integer T> constexpr option::Option<u32> checked_ilog10(T n) {
  if (!detail::positive(n)) return option::None;
  return detail::unsigned_ilog10(static_cast<Unsigned<T>>(n));
}
template <Integer T> constexpr u32 ilog10(T n, const panic::Location& location = panic::Location::caller()) {
  if (!detail::positive(n)) [[unlikely]]
    int_log10::panic_for_nonpositive_argument(panic::Location(location));
  return detail::unsigned_ilog10(static_cast<Unsigned<T>>(n));
}
template <Integer T> constexpr option::Option<u32> checked_ilog(T n, T base) {
  if (!detail::positive(n) || base < T(2)) return option::None;
  return detail::unsigned_ilog(static_cast<Unsigned<T>>(n), static_cast<Unsigned<T>>(base));
}
template <Integer T> constexpr u32 ilog(T n, T base, const panic::Location& location = panic::Location::caller()) {
  if (!detail::positive(n)) [[unlikely]]
    int_log10::panic_for_nonpositive_argument(panic::Location(location));
  if (base < T(2)) [[unlikely]]
    detail::panic_for_small_log_base(panic::Location(location));
  return detail::unsigned_ilog(static_cast<Unsigned<T>>(n), static_cast<Unsigned<T>>(base));
}

template <Integer T> constexpr Unsigned<T> abs_diff(T a, T b) {
  // The unsigned difference wraps to the exact distance.
  return a > b ? static_cast<Unsigned<T>>(static_cast<Unsigned<T>>(a) - static_cast<Unsigned<T>>(b))
               : static_cast<Unsigned<T>>(static_cast<Unsigned<T>>(b) - static_cast<Unsigned<T>>(a));
}

template <Integer T> constexpr T midpoint(T a, T b) {
  // The floor of the mean: the shared bits plus half the differing ones
  // (an arithmetic shift for signed types).
  const T floor = static_cast<T>((a & b) + static_cast<T>((a ^ b) >> 1));
  if constexpr (SignedInteger<T>) {
    // Toward zero: a negative floor of an odd sum moves up by one.
    if (floor < T(0) && ((a ^ b) & 1) != 0) return static_cast<T>(floor + 1);
  }
  return floor;
}

template <UnsignedInteger T> constexpr bool is_power_of_two(T n) { return count_ones(n) == 1; }

template <UnsignedInteger T> constexpr option::Option<T> checked_next_power_of_two(T n) {
  if (n <= T(1)) return T(1);
  const u32 shift = BITS<T> - leading_zeros(static_cast<T>(n - 1));
  if (shift >= BITS<T>) return option::None;
  return static_cast<T>(T(1) << shift);
}
template <UnsignedInteger T>
constexpr T next_power_of_two(T n, const panic::Location& location = panic::Location::caller()) {
  const option::Option<T> power = checked_next_power_of_two(n);
  if (power.is_none()) [[unlikely]]
    overflow_panic::add(panic::Location(location));
  return *power;
}

} // namespace vesk::core::num

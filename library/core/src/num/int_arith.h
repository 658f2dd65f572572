// Integer arithmetic that says what happens at the edges of the type.
//
// For every primitive integer type T (u8 … u128, i8 … i128) each operation
// comes in the forms a caller chooses between:
//
//   checked_OP(a, b)      Option<T>: the exact result, or None when it does
//                         not fit (and for a zero divisor);
//   wrapping_OP(a, b)     the exact result modulo 2^BITS;
//   saturating_OP(a, b)   the exact result clamped to T's range;
//   overflowing_OP(a, b)  Overflowing<T>: the wrapped result and whether it
//                         differs from the exact one;
//   strict_OP(a, b)       the exact result, or a panic at the caller's line
//                         ("attempt to add with overflow" and so on).
//
//   OP        checked wrapping saturating overflowing strict
//   add       yes     yes      yes        yes         yes
//   sub       yes     yes      yes        yes         yes
//   mul       yes     yes      yes        yes         yes
//   div       yes     yes      yes        yes         yes
//   rem       yes     yes      -          yes         yes
//   neg       yes     yes      signed     yes         yes
//   shl, shr  yes     yes      -          yes         yes
//   pow       yes     yes      yes        yes         yes
//   abs       signed  signed   signed     signed      signed
//
// Shifts take the amount as u32: an amount of BITS or more overflows (the
// wrapping form shifts by the amount modulo BITS). A right shift of a
// signed value is arithmetic. pow takes the exponent as u32. Negation of an
// unsigned value overflows unless it is 0. Division and remainder round
// toward zero, so the only overflow is MIN / -1 of a signed type; a zero
// divisor is no overflow but a broken contract: every form except checked_
// panics with "attempt to divide by zero" ("attempt to calculate the
// remainder with a divisor of zero") at the caller's line.
//
// Besides: div_euclid / rem_euclid (the quotient that leaves a remainder in
// 0 … |b| - 1), in the plain panicking form and the checked_ and wrapping_
// forms; div_ceil (the quotient rounded up); unsigned_abs.
//
// The panics name the caller's Location (a defaulted last argument). The
// overflow tests are the compiler's overflow builtins, so a checked or
// strict operation is the operation, a flag test and a cold call. The cold
// call is given a copy of the Location made on the cold path
// (`panic::Location(location)`): handed the defaulted argument itself, g++
// 12 stores the Location into the frame before every test, three stores
// per step of a summing loop (strict_add ran at twice the time of the
// builtin by hand). Nothing allocates.
#pragma once

#include "core/src/num/int_limits.h"
#include "core/src/num/overflow_panic.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panic_const.h"

namespace vesk::core::num {

// The result of an overflowing_ operation (on an integer, or on a
// NonZero): the wrapped value, and whether the exact result did not fit.
template <class T> struct Overflowing {
  T value;
  bool overflowed;
  friend constexpr bool operator==(const Overflowing&, const Overflowing&) = default;
};

namespace detail {

// a < 0, without a comparison that is always false for unsigned types.
template <Integer T> constexpr bool negative(T a) {
  if constexpr (SignedInteger<T>)
    return a < T(0);
  else
    return false;
}

template <Integer T> constexpr bool is_min_by_minus_one(T a, T b) {
  if constexpr (SignedInteger<T>)
    return a == MIN<T> && b == T(-1);
  else
    return false;
}

// a / b and a % b for b != 0, wrapping MIN / -1 (where the C++ operators
// are undefined) to MIN and 0.
template <Integer T> constexpr T wrapped_quotient(T a, T b) {
  if (is_min_by_minus_one(a, b)) return MIN<T>;
  return static_cast<T>(a / b);
}
template <Integer T> constexpr T wrapped_remainder(T a, T b) {
  if (is_min_by_minus_one(a, b)) return T(0);
  return static_cast<T>(a % b);
}

template <Integer T> constexpr T shifted_left(T a, u32 amount) {
  return static_cast<T>(static_cast<Unsigned<T>>(a) << (amount & (BITS<T> - 1)));
}
template <Integer T> constexpr T shifted_right(T a, u32 amount) {
  return static_cast<T>(a >> (amount & (BITS<T> - 1)));
}

template <Integer T> constexpr T wrapping_negation(T a) {
  return static_cast<T>(Unsigned<T>(0) - static_cast<Unsigned<T>>(a));
}

// a^exp by squaring, wrapping, with the overflow of the exact power. The
// base is squared only while a higher bit of the exponent needs it, so an
// overflow there is an overflow of the result.
template <Integer T> constexpr Overflowing<T> power(T base, u32 exp) {
  if (exp == 0) return {T(1), false};
  T acc = 1;
  bool overflowed = false;
  while (exp > 1) {
    if (exp & 1) overflowed |= __builtin_mul_overflow(acc, base, &acc);
    exp >>= 1;
    overflowed |= __builtin_mul_overflow(base, base, &base);
  }
  overflowed |= __builtin_mul_overflow(acc, base, &acc);
  return {acc, overflowed};
}

// The saturated end for an exact result that overflowed with this sign.
template <Integer T> constexpr T saturated(bool negative) { return negative ? MIN<T> : MAX<T>; }

} // namespace detail

// Addition.
template <Integer T> constexpr option::Option<T> checked_add(T a, T b) {
  T sum;
  if (__builtin_add_overflow(a, b, &sum)) return option::None;
  return sum;
}
template <Integer T> constexpr T wrapping_add(T a, T b) {
  return static_cast<T>(static_cast<Unsigned<T>>(a) + static_cast<Unsigned<T>>(b));
}
template <Integer T> constexpr T saturating_add(T a, T b) {
  T sum;
  // Only adding a negative number can go below MIN.
  if (__builtin_add_overflow(a, b, &sum)) return detail::saturated<T>(detail::negative(b));
  return sum;
}
template <Integer T> constexpr Overflowing<T> overflowing_add(T a, T b) {
  T sum;
  const bool overflowed = __builtin_add_overflow(a, b, &sum);
  return {sum, overflowed};
}
template <Integer T> constexpr T strict_add(T a, T b, const panic::Location& location = panic::Location::caller()) {
  T sum;
  if (__builtin_add_overflow(a, b, &sum)) [[unlikely]]
    overflow_panic::add(panic::Location(location));
  return sum;
}

// Subtraction.
template <Integer T> constexpr option::Option<T> checked_sub(T a, T b) {
  T difference;
  if (__builtin_sub_overflow(a, b, &difference)) return option::None;
  return difference;
}
template <Integer T> constexpr T wrapping_sub(T a, T b) {
  return static_cast<T>(static_cast<Unsigned<T>>(a) - static_cast<Unsigned<T>>(b));
}
template <Integer T> constexpr T saturating_sub(T a, T b) {
  T difference;
  // Unsigned: only downwards. Signed: subtracting a negative goes up.
  if (__builtin_sub_overflow(a, b, &difference)) {
    if constexpr (SignedInteger<T>)
      return detail::saturated<T>(b > T(0));
    else
      return T(0);
  }
  return difference;
}
template <Integer T> constexpr Overflowing<T> overflowing_sub(T a, T b) {
  T difference;
  const bool overflowed = __builtin_sub_overflow(a, b, &difference);
  return {difference, overflowed};
}
template <Integer T> constexpr T strict_sub(T a, T b, const panic::Location& location = panic::Location::caller()) {
  T difference;
  if (__builtin_sub_overflow(a, b, &difference)) [[unlikely]]
    overflow_panic::sub(panic::Location(location));
  return difference;
}

// Multiplication.
template <Integer T> constexpr option::Option<T> checked_mul(T a, T b) {
  T product;
  if (__builtin_mul_overflow(a, b, &product)) return option::None;
  return product;
}
template <Integer T> constexpr T wrapping_mul(T a, T b) {
  T product;
  __builtin_mul_overflow(a, b, &product);
  return product;
}
template <Integer T> constexpr T saturating_mul(T a, T b) {
  T product;
  if (__builtin_mul_overflow(a, b, &product)) return detail::saturated<T>(detail::negative(a) != detail::negative(b));
  return product;
}
template <Integer T> constexpr Overflowing<T> overflowing_mul(T a, T b) {
  T product;
  const bool overflowed = __builtin_mul_overflow(a, b, &product);
  return {product, overflowed};
}
template <Integer T> constexpr T strict_mul(T a, T b, const panic::Location& location = panic::Location::caller()) {
  T product;
  if (__builtin_mul_overflow(a, b, &product)) [[unlikely]]
    overflow_panic::mul(panic::Location(location));
  return product;
}

// Division, rounding toward zero.
template <Integer T> constexpr option::Option<T> checked_div(T a, T b) {
  if (b == T(0) || detail::is_min_by_minus_one(a, b)) return option::None;
  return static_cast<T>(a / b);
}
template <Integer T> constexpr T wrapping_div(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  return detail::wrapped_quotient(a, b);
}
// MIN / -1 gives MAX.
template <Integer T> constexpr T saturating_div(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  if (detail::is_min_by_minus_one(a, b)) return MAX<T>;
  return static_cast<T>(a / b);
}
template <Integer T>
constexpr Overflowing<T> overflowing_div(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  return {detail::wrapped_quotient(a, b), detail::is_min_by_minus_one(a, b)};
}
// Panics "attempt to divide with overflow" for MIN / -1.
template <Integer T> constexpr T strict_div(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  if (detail::is_min_by_minus_one(a, b)) [[unlikely]]
    panicking::panic_const::panic_const_div_overflow(panic::Location(location));
  return static_cast<T>(a / b);
}

// Remainder, with the sign of the dividend.
template <Integer T> constexpr option::Option<T> checked_rem(T a, T b) {
  if (b == T(0) || detail::is_min_by_minus_one(a, b)) return option::None;
  return static_cast<T>(a % b);
}
template <Integer T> constexpr T wrapping_rem(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_rem_by_zero(panic::Location(location));
  return detail::wrapped_remainder(a, b);
}
template <Integer T>
constexpr Overflowing<T> overflowing_rem(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_rem_by_zero(panic::Location(location));
  return {detail::wrapped_remainder(a, b), detail::is_min_by_minus_one(a, b)};
}
template <Integer T> constexpr T strict_rem(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_rem_by_zero(panic::Location(location));
  if (detail::is_min_by_minus_one(a, b)) [[unlikely]]
    overflow_panic::rem(panic::Location(location));
  return static_cast<T>(a % b);
}

// Negation. For unsigned types only 0 negates without overflow.
template <Integer T> constexpr option::Option<T> checked_neg(T a) {
  if constexpr (SignedInteger<T>) {
    if (a == MIN<T>) return option::None;
  } else {
    if (a != T(0)) return option::None;
  }
  return detail::wrapping_negation(a);
}
template <Integer T> constexpr T wrapping_neg(T a) { return detail::wrapping_negation(a); }
template <SignedInteger T> constexpr T saturating_neg(T a) { return a == MIN<T> ? MAX<T> : static_cast<T>(-a); }
template <Integer T> constexpr Overflowing<T> overflowing_neg(T a) {
  if constexpr (SignedInteger<T>)
    return {detail::wrapping_negation(a), a == MIN<T>};
  else
    return {detail::wrapping_negation(a), a != T(0)};
}
template <Integer T> constexpr T strict_neg(T a, const panic::Location& location = panic::Location::caller()) {
  const Overflowing<T> result = overflowing_neg(a);
  if (result.overflowed) [[unlikely]]
    overflow_panic::neg(panic::Location(location));
  return result.value;
}

// Shifts by `amount` bits; BITS or more overflows.
template <Integer T> constexpr option::Option<T> checked_shl(T a, u32 amount) {
  if (amount >= BITS<T>) return option::None;
  return detail::shifted_left(a, amount);
}
template <Integer T> constexpr T wrapping_shl(T a, u32 amount) { return detail::shifted_left(a, amount); }
template <Integer T> constexpr Overflowing<T> overflowing_shl(T a, u32 amount) {
  return {detail::shifted_left(a, amount), amount >= BITS<T>};
}
template <Integer T>
constexpr T strict_shl(T a, u32 amount, const panic::Location& location = panic::Location::caller()) {
  if (amount >= BITS<T>) [[unlikely]]
    overflow_panic::shl(panic::Location(location));
  return detail::shifted_left(a, amount);
}
template <Integer T> constexpr option::Option<T> checked_shr(T a, u32 amount) {
  if (amount >= BITS<T>) return option::None;
  return detail::shifted_right(a, amount);
}
template <Integer T> constexpr T wrapping_shr(T a, u32 amount) { return detail::shifted_right(a, amount); }
template <Integer T> constexpr Overflowing<T> overflowing_shr(T a, u32 amount) {
  return {detail::shifted_right(a, amount), amount >= BITS<T>};
}
template <Integer T>
constexpr T strict_shr(T a, u32 amount, const panic::Location& location = panic::Location::caller()) {
  if (amount >= BITS<T>) [[unlikely]]
    overflow_panic::shr(panic::Location(location));
  return detail::shifted_right(a, amount);
}

// Powers; 0^0 is 1.
template <Integer T> constexpr option::Option<T> checked_pow(T base, u32 exp) {
  const Overflowing<T> result = detail::power(base, exp);
  if (result.overflowed) return option::None;
  return result.value;
}
template <Integer T> constexpr T wrapping_pow(T base, u32 exp) { return detail::power(base, exp).value; }
template <Integer T> constexpr T saturating_pow(T base, u32 exp) {
  const Overflowing<T> result = detail::power(base, exp);
  if (result.overflowed) return detail::saturated<T>(detail::negative(base) && (exp & 1) != 0);
  return result.value;
}
template <Integer T> constexpr Overflowing<T> overflowing_pow(T base, u32 exp) { return detail::power(base, exp); }
template <Integer T>
constexpr T strict_pow(T base, u32 exp, const panic::Location& location = panic::Location::caller()) {
  const Overflowing<T> result = detail::power(base, exp);
  if (result.overflowed) [[unlikely]]
    overflow_panic::pow(panic::Location(location));
  return result.value;
}

// Absolute values of signed types; only MIN overflows (strict_abs panics
// "attempt to negate with overflow").
template <SignedInteger T> constexpr option::Option<T> checked_abs(T a) {
  if (a == MIN<T>) return option::None;
  return a < T(0) ? static_cast<T>(-a) : a;
}
template <SignedInteger T> constexpr T wrapping_abs(T a) { return a < T(0) ? detail::wrapping_negation(a) : a; }
template <SignedInteger T> constexpr T saturating_abs(T a) {
  if (a == MIN<T>) return MAX<T>;
  return a < T(0) ? static_cast<T>(-a) : a;
}
template <SignedInteger T> constexpr Overflowing<T> overflowing_abs(T a) { return {wrapping_abs(a), a == MIN<T>}; }
template <SignedInteger T> constexpr T strict_abs(T a, const panic::Location& location = panic::Location::caller()) {
  if (a == MIN<T>) [[unlikely]]
    overflow_panic::neg(panic::Location(location));
  return a < T(0) ? static_cast<T>(-a) : a;
}
// |a| in the unsigned type of the same width: never overflows.
template <Integer T> constexpr Unsigned<T> unsigned_abs(T a) {
  if constexpr (SignedInteger<T>)
    return a < T(0) ? static_cast<Unsigned<T>>(Unsigned<T>(0) - static_cast<Unsigned<T>>(a))
                    : static_cast<Unsigned<T>>(a);
  else
    return a;
}

// Euclidean division: the quotient q and remainder r with a = q * b + r and
// 0 <= r < |b|. The plain forms panic on a zero divisor and on MIN / -1
// ("attempt to divide with overflow", "attempt to calculate the remainder
// with overflow"); the wrapping forms give MIN and 0 there.
namespace detail {
template <Integer T> constexpr T euclid_quotient(T a, T b) {
  const T q = wrapped_quotient(a, b);
  if constexpr (SignedInteger<T>) {
    if (wrapped_remainder(a, b) < T(0)) return b > T(0) ? static_cast<T>(q - 1) : static_cast<T>(q + 1);
  }
  return q;
}
template <Integer T> constexpr T euclid_remainder(T a, T b) {
  const T r = wrapped_remainder(a, b);
  if constexpr (SignedInteger<T>) {
    // For b = MIN, r - b stays in range: r lies in (MIN, 0).
    if (r < T(0)) return b < T(0) ? static_cast<T>(r - b) : static_cast<T>(r + b);
  }
  return r;
}
} // namespace detail

template <Integer T> constexpr T div_euclid(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  if (detail::is_min_by_minus_one(a, b)) [[unlikely]]
    panicking::panic_const::panic_const_div_overflow(panic::Location(location));
  return detail::euclid_quotient(a, b);
}
template <Integer T> constexpr T rem_euclid(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_rem_by_zero(panic::Location(location));
  if (detail::is_min_by_minus_one(a, b)) [[unlikely]]
    overflow_panic::rem(panic::Location(location));
  return detail::euclid_remainder(a, b);
}
template <Integer T> constexpr option::Option<T> checked_div_euclid(T a, T b) {
  if (b == T(0) || detail::is_min_by_minus_one(a, b)) return option::None;
  return detail::euclid_quotient(a, b);
}
template <Integer T> constexpr option::Option<T> checked_rem_euclid(T a, T b) {
  if (b == T(0) || detail::is_min_by_minus_one(a, b)) return option::None;
  return detail::euclid_remainder(a, b);
}
template <Integer T>
constexpr T wrapping_div_euclid(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  return detail::euclid_quotient(a, b);
}
template <Integer T>
constexpr T wrapping_rem_euclid(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_rem_by_zero(panic::Location(location));
  return detail::euclid_remainder(a, b);
}

// The quotient rounded toward positive infinity. Panics on a zero divisor
// and on MIN / -1.
template <Integer T> constexpr T div_ceil(T a, T b, const panic::Location& location = panic::Location::caller()) {
  if (b == T(0)) [[unlikely]]
    panicking::panic_const::panic_const_div_by_zero(panic::Location(location));
  if (detail::is_min_by_minus_one(a, b)) [[unlikely]]
    panicking::panic_const::panic_const_div_overflow(panic::Location(location));
  const T q = static_cast<T>(a / b);
  const T r = static_cast<T>(a % b);
  // Rounding toward zero went down exactly when the true quotient is
  // positive and inexact; q + 1 then fits, since |q| < |a|.
  if ((r != T(0)) && (detail::negative(r) == detail::negative(b))) return static_cast<T>(q + 1);
  return q;
}

} // namespace vesk::core::num

// NonZero<T>: a value of the integer type T that is known not to be 0.
//
//   NonZero<T>::make(v)           Some(NonZero) for v != 0, None for 0
//   NonZero<T>::new_unchecked(v)  the caller guarantees v != 0
//   NonZero<T>::try_from(v)       the same as a Result: TryFromIntError of
//                                 kind Zero for 0
//   NonZero<T>::from_str(text), from_str_radix(text, radix)
//                                 parsing as for T (num/parse_int.h); a text
//                                 whose value is 0 fails with ParseIntError
//                                 of kind Zero
//   n.get()                       the value
//
// Member forms of the integer methods whose results stay non-zero:
// leading_zeros, trailing_zeros, count_ones; checked_mul, saturating_mul,
// checked_pow, saturating_pow (by another NonZero, or an exponent); for
// unsigned T also checked_add, saturating_add (by a T), is_power_of_two,
// checked_next_power_of_two, ilog2 and ilog10 (which cannot fail) and
// midpoint; for signed T abs, checked_abs, wrapping_abs, saturating_abs,
// overflowing_abs, unsigned_abs, checked_neg, wrapping_neg, saturating_neg,
// overflowing_neg, is_positive and is_negative. abs and the panicking
// negation report at the caller's line when they overflow (MIN).
//
// NonZero compares and formats as its value; it is as large as T and
// trivially copyable. Nothing allocates.
#pragma once

#include "core/src/fmt/num.h"
#include "core/src/num/int_arith.h"
#include "core/src/num/int_bits.h"
#include "core/src/num/int_error.h"
#include "core/src/num/int_limits.h"
#include "core/src/num/int_math.h"
#include "core/src/num/parse_int.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"

#include <compare>

namespace vesk::core::num {

template <Integer T> class NonZero {
public:
  using value_type = T;

  static constexpr option::Option<NonZero> make(T value) {
    if (value == T(0)) return option::None;
    return NonZero(value);
  }
  static constexpr NonZero new_unchecked(T value) { return NonZero(value); }
  static constexpr result::Result<NonZero, TryFromIntError> try_from(T value) {
    if (value == T(0)) return result::Err(TryFromIntError(IntErrorKind::Zero));
    return result::Ok(NonZero(value));
  }
  static result::Result<NonZero, ParseIntError> from_str(str::Str text) { return from_parsed(num::from_str<T>(text)); }
  static result::Result<NonZero, ParseIntError>
  from_str_radix(str::Str text, u32 radix, const panic::Location& location = panic::Location::caller()) {
    return from_parsed(num::from_str_radix<T>(text, radix, location));
  }

  // The smallest and largest values: 1 and MAX for unsigned T, MIN and MAX
  // for signed T.
  static constexpr NonZero min_value() { return NonZero(SignedInteger<T> ? num::MIN<T> : T(1)); }
  static constexpr NonZero max_value() { return NonZero(num::MAX<T>); }

  constexpr T get() const { return value_; }

  constexpr u32 leading_zeros() const { return num::leading_zeros(value_); }
  constexpr u32 trailing_zeros() const { return num::trailing_zeros(value_); }
  constexpr u32 count_ones() const { return num::count_ones(value_); }

  constexpr option::Option<NonZero> checked_mul(NonZero other) const {
    return wrap(num::checked_mul(value_, other.value_));
  }
  // A product of non-zero values saturates to MIN or MAX, never to 0.
  constexpr NonZero saturating_mul(NonZero other) const { return NonZero(num::saturating_mul(value_, other.value_)); }
  constexpr option::Option<NonZero> checked_pow(u32 exp) const { return wrap(num::checked_pow(value_, exp)); }
  constexpr NonZero saturating_pow(u32 exp) const { return NonZero(num::saturating_pow(value_, exp)); }

  // Unsigned T: adding to a non-zero value cannot reach 0 without
  // overflowing, and saturation stops at MAX.
  constexpr option::Option<NonZero> checked_add(T other) const requires UnsignedInteger<T> {
    return wrap(num::checked_add(value_, other));
  }
  constexpr NonZero saturating_add(T other) const requires UnsignedInteger<T> {
    return NonZero(num::saturating_add(value_, other));
  }
  constexpr bool is_power_of_two() const requires UnsignedInteger<T> { return num::is_power_of_two(value_); }
  constexpr option::Option<NonZero> checked_next_power_of_two() const requires UnsignedInteger<T> {
    return wrap(num::checked_next_power_of_two(value_));
  }
  constexpr u32 ilog2() const requires UnsignedInteger<T> { return BITS<T> - 1 - num::leading_zeros(value_); }
  constexpr u32 ilog10() const requires UnsignedInteger<T> { return *num::checked_ilog10(value_); }
  // The mean of two values of at least 1 is at least 1.
  constexpr NonZero midpoint(NonZero other) const requires UnsignedInteger<T> {
    return NonZero(num::midpoint(value_, other.value_));
  }

  constexpr bool is_positive() const requires SignedInteger<T> { return value_ > T(0); }
  constexpr bool is_negative() const requires SignedInteger<T> { return value_ < T(0); }
  // Panics "attempt to negate with overflow" for MIN.
  constexpr NonZero abs(const panic::Location& location = panic::Location::caller()) const requires SignedInteger<T> {
    return NonZero(num::strict_abs(value_, location));
  }
  constexpr option::Option<NonZero> checked_abs() const requires SignedInteger<T> {
    return wrap(num::checked_abs(value_));
  }
  constexpr NonZero wrapping_abs() const requires SignedInteger<T> { return NonZero(num::wrapping_abs(value_)); }
  constexpr NonZero saturating_abs() const requires SignedInteger<T> { return NonZero(num::saturating_abs(value_)); }
  constexpr Overflowing<NonZero> overflowing_abs() const requires SignedInteger<T> {
    const Overflowing<T> result = num::overflowing_abs(value_);
    return {NonZero(result.value), result.overflowed};
  }
  constexpr NonZero<Unsigned<T>> unsigned_abs() const requires SignedInteger<T> {
    return NonZero<Unsigned<T>>::new_unchecked(num::unsigned_abs(value_));
  }
  constexpr option::Option<NonZero> checked_neg() const requires SignedInteger<T> {
    return wrap(num::checked_neg(value_));
  }
  constexpr NonZero wrapping_neg() const requires SignedInteger<T> { return NonZero(num::wrapping_neg(value_)); }
  constexpr NonZero saturating_neg() const requires SignedInteger<T> { return NonZero(num::saturating_neg(value_)); }
  constexpr Overflowing<NonZero> overflowing_neg() const requires SignedInteger<T> {
    const Overflowing<T> result = num::overflowing_neg(value_);
    return {NonZero(result.value), result.overflowed};
  }

  friend constexpr bool operator==(NonZero a, NonZero b) { return a.value_ == b.value_; }
  friend constexpr ::std::strong_ordering operator<=>(NonZero a, NonZero b) { return a.value_ <=> b.value_; }

private:
  explicit constexpr NonZero(T value) : value_(value) {}

  static constexpr option::Option<NonZero> wrap(option::Option<T> value) {
    if (value.is_none()) return option::None;
    return NonZero(*value);
  }
  static constexpr result::Result<NonZero, ParseIntError> from_parsed(result::Result<T, ParseIntError> parsed) {
    if (parsed.is_err()) return result::Err(parsed.error());
    if (parsed.value() == T(0)) return result::Err(ParseIntError(IntErrorKind::Zero));
    return result::Ok(NonZero(parsed.value()));
  }

  T value_;
};

static_assert(sizeof(NonZero<u8>) == 1 && sizeof(NonZero<i128>) == 16);

} // namespace vesk::core::num

namespace vesk::core::fmt {

// NonZero formats exactly as its value, under every integer interface.
template <class T> struct Display<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) { return Display<T>::fmt(n.get(), f); }
};
template <class T> struct Debug<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) { return Debug<T>::fmt(n.get(), f); }
};
template <class T> struct LowerHex<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) { return LowerHex<T>::fmt(n.get(), f); }
};
template <class T> struct UpperHex<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) { return UpperHex<T>::fmt(n.get(), f); }
};
template <class T> struct Octal<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) { return Octal<T>::fmt(n.get(), f); }
};
template <class T> struct Binary<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) { return Binary<T>::fmt(n.get(), f); }
};

} // namespace vesk::core::fmt

namespace vesk {
using core::num::NonZero;
} // namespace vesk

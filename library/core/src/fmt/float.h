// Float formatting: Display, Debug, LowerExp and UpperExp for f16, f32
// and f64.
//
// - Display: fixed notation. Without a precision, the shortest digits that
//   read back as the same value (1.0 prints "1", 1e21 prints a 1 and 21
//   zeros); with one, exactly that many fractional digits, rounded half to
//   even from the exact binary value.
// - Debug: as Display with a precision. Without one, the shortest digits in
//   exponential notation ("1e-7", "1e16") when the value is non-zero and
//   below 1e-4 or at least 1e16 in magnitude (the type's own nearest values
//   to those bounds; for f16, whose largest finite value is 65504, the upper
//   test is whether it is infinite), else fixed notation with at least one
//   fractional digit ("1.0").
// - LowerExp / UpperExp: d[.ddd]e<exponent> with 'e' or 'E'; the shortest
//   digits, or with a precision exactly that many digits after the first.
//
// NaN prints "NaN" and never takes a sign; infinity prints "inf"; a set
// sign bit prints "-" (so -0.0 prints "-0"), and the '+' flag adds "+" to
// the others. Width, fill, alignment and sign-aware zero padding apply as
// for integers (Formatter::pad_formatted_parts). Nothing allocates: the
// digits and parts live on the stack; every function fails only when the
// sink fails.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/primitive/float.h"
#include "core/src/primitive/int.h"

namespace vesk::core::fmt::float_fmt {

enum class Letter : u8 { Lower, Upper };

// The four workers, one set per type. `sign_plus` is the formatter's '+'
// flag; `min_precision` is the least number of fractional digits of the
// shortest fixed form (0 for Display, 1 for Debug).
#define VESK_FLOAT_WORKERS(T)                                                                                          \
  [[gnu::visibility("default")]] Result float_to_decimal_common_shortest(Formatter& f, T value, bool sign_plus,        \
                                                                         usize min_precision);                         \
  [[gnu::visibility("default")]] Result float_to_decimal_common_exact(Formatter& f, T value, bool sign_plus,           \
                                                                      usize precision);                                \
  [[gnu::visibility("default")]] Result float_to_exponential_common_shortest(Formatter& f, T value, bool sign_plus,    \
                                                                             Letter letter);                           \
  [[gnu::visibility("default")]] Result float_to_exponential_common_exact(Formatter& f, T value, bool sign_plus,       \
                                                                          usize precision, Letter letter);
VESK_FLOAT_WORKERS(f16)
VESK_FLOAT_WORKERS(f32)
VESK_FLOAT_WORKERS(f64)
#undef VESK_FLOAT_WORKERS

namespace detail {

template <class T>
concept Float = __is_same(T, f16) || __is_same(T, f32) || __is_same(T, f64);

// Whether Debug without a precision takes the exponential form.
inline bool debug_wants_exponential(f64 value) {
  const f64 magnitude = __builtin_fabs(value);
  return value != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16);
}
inline bool debug_wants_exponential(f32 value) {
  const f32 magnitude = __builtin_fabsf(value);
  return value != 0.0f && (magnitude < 1e-4f || magnitude >= 1e16f);
}
inline bool debug_wants_exponential(f16 value) {
  // 0x068E is the binary16 value nearest to 1e-4, 0.00010001659.
  const f32 magnitude = __builtin_fabsf(value.to_f32());
  return magnitude != 0.0f && (magnitude < f16::from_bits(0x068E).to_f32() || value.is_infinite());
}

template <class T> Result display(T value, Formatter& f) {
  const Option<u16> precision = f.precision();
  if (precision.is_some()) return float_to_decimal_common_exact(f, value, f.sign_plus(), *precision);
  return float_to_decimal_common_shortest(f, value, f.sign_plus(), 0);
}

template <class T> Result debug(T value, Formatter& f) {
  const Option<u16> precision = f.precision();
  if (precision.is_some()) return float_to_decimal_common_exact(f, value, f.sign_plus(), *precision);
  if (debug_wants_exponential(value))
    return float_to_exponential_common_shortest(f, value, f.sign_plus(), Letter::Lower);
  return float_to_decimal_common_shortest(f, value, f.sign_plus(), 1);
}

template <class T> Result exponential(T value, Letter letter, Formatter& f) {
  const Option<u16> precision = f.precision();
  if (precision.is_some()) return float_to_exponential_common_exact(f, value, f.sign_plus(), *precision, letter);
  return float_to_exponential_common_shortest(f, value, f.sign_plus(), letter);
}

} // namespace detail

} // namespace vesk::core::fmt::float_fmt

namespace vesk::core::fmt {

template <class T>
requires float_fmt::detail::Float<T>
struct Display<T> {
  static Result fmt(T value, Formatter& f) { return float_fmt::detail::display(value, f); }
};
template <class T>
requires float_fmt::detail::Float<T>
struct Debug<T> {
  static Result fmt(T value, Formatter& f) { return float_fmt::detail::debug(value, f); }
};
template <class T>
requires float_fmt::detail::Float<T>
struct LowerExp<T> {
  static Result fmt(T value, Formatter& f) {
    return float_fmt::detail::exponential(value, float_fmt::Letter::Lower, f);
  }
};
template <class T>
requires float_fmt::detail::Float<T>
struct UpperExp<T> {
  static Result fmt(T value, Formatter& f) {
    return float_fmt::detail::exponential(value, float_fmt::Letter::Upper, f);
  }
};

} // namespace vesk::core::fmt

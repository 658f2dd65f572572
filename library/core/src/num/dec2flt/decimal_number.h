// DecimalNumber: a parsed decimal literal, mantissa times a power of ten,
// and Clinger's fast path on it.
//
// The mantissa holds at most the first 19 significant digits; when there
// were more, `many_digits` says so and the value lies between mantissa and
// mantissa + 1 (times 10^exponent).
#pragma once

#include "core/src/num/dec2flt/float_format.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

struct DecimalNumber {
  i64 exponent;
  u64 mantissa;
  bool negative;
  bool many_digits;

  friend constexpr bool operator==(const DecimalNumber&, const DecimalNumber&) = default;
};

namespace detail {
inline constexpr u64 INT_POWERS_OF_TEN[] = {
    1,         10,         100,         1000,         10000,         100000,         1000000,         10000000,
    100000000, 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000};
} // namespace detail

// The value with one rounding, when the mantissa and 10^exponent are both
// exact in F (an exponent beyond the exact powers is moved into the
// mantissa while it stays exact: "1e23" is 10 * 10^22). None when the fast
// path cannot guarantee a correct result.
template <class F> [[gnu::always_inline]] inline Option<F> try_fast_path(const DecimalNumber& number) {
  using Format = FloatFormat<F>;
  if (number.many_digits || number.mantissa > Format::MAX_MANTISSA_FAST_PATH ||
      number.exponent < Format::MIN_EXPONENT_FAST_PATH || number.exponent > Format::MAX_EXPONENT_DISGUISED_FAST_PATH)
    return None;
  F value;
  if (number.exponent <= Format::MAX_EXPONENT_FAST_PATH) {
    value = number.exponent < 0 ? Format::fast_path_divide(number.mantissa, -number.exponent)
                                : Format::fast_path_multiply(number.mantissa, number.exponent);
  } else {
    const i64 shift = number.exponent - Format::MAX_EXPONENT_FAST_PATH;
    u64 mantissa;
    if (__builtin_mul_overflow(number.mantissa, detail::INT_POWERS_OF_TEN[shift], &mantissa) ||
        mantissa > Format::MAX_MANTISSA_FAST_PATH)
      return None;
    value = Format::fast_path_multiply(mantissa, Format::MAX_EXPONENT_FAST_PATH);
  }
  return number.negative ? Format::negate(value) : value;
}

} // namespace vesk::core::num::dec2flt

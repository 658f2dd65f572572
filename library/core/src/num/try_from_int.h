// Checked conversion between integer types.
//
// `try_from_int<To>(value)` is the value in type To when To can hold it, or
// a TryFromIntError (num/int_error.h) of kind PosOverflow when it is above
// To's maximum and NegOverflow when it is below To's minimum (a negative
// value into an unsigned type). Comparisons are made on the mathematical
// values, so every pair of widths and signs is exact. Nothing panics.
#pragma once

#include "core/src/num/int_error.h"
#include "core/src/num/parse_int.h"
#include "core/src/result/result.h"

namespace vesk::core::num {

namespace detail {
template <class T> constexpr bool is_negative(T value) {
  if constexpr (IS_SIGNED<T>)
    return value < 0;
  else
    return false;
}
template <class T> constexpr T min_of() {
  if constexpr (IS_SIGNED<T>)
    return static_cast<T>(-static_cast<T>(max_of<T>()) - 1);
  else
    return 0;
}
} // namespace detail

template <ParseableInt To, ParseableInt From> constexpr result::Result<To, TryFromIntError> try_from_int(From value) {
  using detail::is_negative;
  if (is_negative(value)) {
    // Both negative: compare in the wider signed type.
    if constexpr (!detail::IS_SIGNED<To>) {
      return result::Err(TryFromIntError(IntErrorKind::NegOverflow));
    } else {
      using Wide = ::std::conditional_t<(sizeof(From) > sizeof(To)), From, To>;
      if (static_cast<Wide>(value) < static_cast<Wide>(detail::min_of<To>()))
        return result::Err(TryFromIntError(IntErrorKind::NegOverflow));
    }
  } else {
    // Both non-negative: compare the magnitudes unsigned.
    using Wide = ::std::conditional_t<(sizeof(From) > sizeof(To)), detail::UnsignedOf<From>, detail::UnsignedOf<To>>;
    if (static_cast<Wide>(value) > static_cast<Wide>(detail::max_of<To>()))
      return result::Err(TryFromIntError(IntErrorKind::PosOverflow));
  }
  return result::Ok(static_cast<To>(value));
}

} // namespace vesk::core::num

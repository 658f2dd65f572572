// Display of integers.
// FIXME: provisional decimal-only version; the integer formatting module
// (every radix, Debug, the exponential forms) replaces it.
#pragma once

#include "core/src/fmt/formatter.h"

#include <type_traits>

namespace vesk::core::fmt {

template <class T>
  requires(::std::is_integral_v<T> && !::std::is_same_v<T, bool> && !::std::is_same_v<T, char>)
struct Display<T> {
  static Result fmt(T value, Formatter& f) {
    using U = ::std::make_unsigned_t<T>;
    const bool nonnegative = !(::std::is_signed_v<T> && value < 0);
    U magnitude = nonnegative ? static_cast<U>(value) : static_cast<U>(U{0} - static_cast<U>(value));
    u8 buffer[40];
    usize at = sizeof buffer;
    do {
      buffer[--at] = static_cast<u8>('0' + magnitude % 10);
      magnitude = static_cast<U>(magnitude / 10);
    } while (magnitude != 0);
    return f.pad_integral(nonnegative, "", str::Str::from_utf8_unchecked(buffer + at, sizeof buffer - at));
  }
};

} // namespace vesk::core::fmt

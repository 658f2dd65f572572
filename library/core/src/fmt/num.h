// Integer formatting: Display, Debug, LowerHex, UpperHex, Octal, Binary,
// LowerExp and UpperExp for every integer type, and the decimal digit
// writers for callers without a Formatter.
//
// Covered types: every integral type except bool and the character types
// (char, wchar_t, char8_t, char16_t, char32_t), that is u8 … u128,
// i8 … i128, usize, isize and the spellings `long`, `long long` and their
// unsigned forms. The templates here only compute the magnitude (or the bit
// pattern) and the sign and call one of a few library functions per width
// class (32, 64 and 128 bits), which write the digits into a stack buffer
// from the right and pad them through `Formatter::pad_integral`.
//
// - Display, and Debug without a hexadecimal Debug flag: decimal digits of
//   the magnitude; the sign comes from `pad_integral`.
// - LowerHex, UpperHex, Octal, Binary, and Debug with a hexadecimal flag:
//   the digits of the value's unsigned bit pattern in its own width (i8 -1
//   is ff), never a '-'; the prefix 0x / 0o / 0b only with the alternate
//   flag.
// - LowerExp, UpperExp: d[.ddd]e<exponent>, rounded half to even to the
//   precision when one is given; without one, trailing zeros are dropped.
//
// Nothing allocates; every routine fails only when the sink fails.
//
// num::format_into(value, buffer) and num::fmt_u32/fmt_u64/fmt_u128 write
// the decimal text into a caller's buffer and return it as a Str that
// borrows that buffer.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num/digits.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/primitive/int_traits.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

#include <type_traits>

namespace vesk::core::fmt::num {

namespace detail {

template <class T>
concept Integer = (::std::is_integral_v<T> || ::std::is_same_v<T, u128> ||
                   ::std::is_same_v<T, i128>)&&!::std::is_same_v<T, bool> &&
                  !::std::is_same_v<T, char> && !::std::is_same_v<T, wchar_t> && !::std::is_same_v<T, char8_t> &&
                  !::std::is_same_v<T, char16_t> && !::std::is_same_v<T, char32_t>;

template <class T> using Unsigned = primitive::UnsignedOf<T>;
template <class T> inline constexpr bool is_signed = primitive::IS_SIGNED<T>;

// The width class whose library functions serve T: u32 up to 32 bits,
// u64 for 64 bits, u128 for 128 bits.
template <class T>
using Widened = ::std::conditional_t<(sizeof(T) <= 4), u32, ::std::conditional_t<(sizeof(T) == 8), u64, u128>>;

// The magnitude of `value` in the unsigned type of its width, by two's
// complement negation, so that the minimum value is exact.
template <class T> constexpr Unsigned<T> magnitude(T value) {
  const auto bits = static_cast<Unsigned<T>>(value);
  if constexpr (is_signed<T>) {
    if (value < 0) return static_cast<Unsigned<T>>(Unsigned<T>{0} - bits);
  }
  return bits;
}
template <class T> constexpr bool is_nonnegative(T value) {
  if constexpr (is_signed<T>)
    return !(value < 0);
  else
    return true;
}

// The digit writers. Each writes the decimal digits of `n` into the bytes
// that end just before `end` and returns the first written byte. The caller
// provides room for the longest number of the width: 10, 20 or 39 bytes.
[[gnu::visibility("default")]] u8* write_u32(u32 n, u8* end);
[[gnu::visibility("default")]] u8* write_u64(u64 n, u8* end);
[[gnu::visibility("default")]] u8* write_u128(u128 n, u8* end);

// The number of decimal digits of `n` (1 for 0).
[[gnu::visibility("default")]] usize decimal_len_u64(u64 n);
[[gnu::visibility("default")]] usize decimal_len_u128(u128 n);

// A buffer of `length` bytes too short for the digits of `n`: the contract
// check of the `fmt_` writers. Panics at `at` unless the digits fit, in
// which case it writes them as the unchecked writer would.
[[gnu::visibility("default")]] Str fmt_u64_short_buffer(u64 n, SliceMut<u8> buffer, const panic::Location& at);
[[gnu::visibility("default")]] Str fmt_u128_short_buffer(u128 n, SliceMut<u8> buffer, const panic::Location& at);

// Display: decimal digits of `magnitude`, then `pad_integral`.
[[gnu::visibility("default")]] Result display_u32(u32 magnitude, bool is_nonnegative, Formatter& f);
[[gnu::visibility("default")]] Result display_u64(u64 magnitude, bool is_nonnegative, Formatter& f);
[[gnu::visibility("default")]] Result display_u128(u128 magnitude, bool is_nonnegative, Formatter& f);

enum class Radix : u8 { LowerHex, UpperHex, Octal, Binary };
// The digits of the bit pattern `bits` in `radix` (at least one digit),
// then `pad_integral` as non-negative with the radix prefix.
[[gnu::visibility("default")]] Result radix_u64(u64 bits, Radix radix, Formatter& f);
[[gnu::visibility("default")]] Result radix_u128(u128 bits, Radix radix, Formatter& f);

enum class Letter : u8 { Lower, Upper };
// The scientific form of `magnitude` with the letter 'e' or 'E'; the
// precision of `f`, when set, gives the digits after the point.
[[gnu::visibility("default")]] Result exp_u64(u64 magnitude, bool is_nonnegative, Letter letter, Formatter& f);
[[gnu::visibility("default")]] Result exp_u128(u128 magnitude, bool is_nonnegative, Letter letter, Formatter& f);

// Up to 64 bits the digit loop is inline: a formatting call then costs one
// call into the library (the padding) or none (a plain "{}").
template <class T> inline Result display(T value, Formatter& f) {
  const Widened<T> n = magnitude(value);
  const bool nonnegative = is_nonnegative(value);
  if constexpr (sizeof(T) <= 8) {
    u8 buffer[20];
    u8* const end = buffer + sizeof buffer;
    u8* const start = write_digits(n, end);
    return f.pad_integral(nonnegative, Str(), Str::from_utf8_unchecked(start, static_cast<usize>(end - start)));
  } else {
    return display_u128(n, nonnegative, f);
  }
}

template <class T> inline Result radix(T value, Radix r, Formatter& f) {
  // Zero extension of the own-width pattern: i8 -1 stays 0xff.
  const auto bits = static_cast<Unsigned<T>>(value);
  if constexpr (sizeof(T) <= 8)
    return radix_u64(bits, r, f);
  else
    return radix_u128(bits, r, f);
}

template <class T> inline Result exp(T value, Letter letter, Formatter& f) {
  if constexpr (sizeof(T) <= 8)
    return exp_u64(magnitude(value), is_nonnegative(value), letter, f);
  else
    return exp_u128(magnitude(value), is_nonnegative(value), letter, f);
}

template <class T> consteval usize decimal_buffer_len() {
  constexpr bool s = is_signed<T>;
  switch (sizeof(T)) {
  case 1: return s ? 4 : 3;
  case 2: return s ? 6 : 5;
  case 4: return s ? 11 : 10;
  case 8: return 20;
  default: return s ? 40 : 39;
  }
}

} // namespace detail

// The size of the buffer that `format_into` takes: the longest decimal text
// of T, sign included (3 for u8 … 40 for i128; 20 for both 64-bit types).
template <class T>
requires detail::Integer<T>
inline constexpr usize DECIMAL_BUFFER_LEN = detail::decimal_buffer_len<T>();

// Writes the decimal text of `value`, with a leading '-' when it is
// negative, so that it ends at the end of `buffer`; returns it. The Str
// borrows `buffer`.
template <class T>
requires detail::Integer<T>
inline Str format_into(T value, u8 (&buffer)[DECIMAL_BUFFER_LEN<T>]) {
  u8* const end = buffer + DECIMAL_BUFFER_LEN<T>;
  const detail::Widened<T> n = detail::magnitude(value);
  u8* start;
  if constexpr (sizeof(T) <= 8)
    start = detail::write_digits(n, end);
  else
    start = detail::write_u128(n, end);
  if (!detail::is_nonnegative(value)) *--start = '-';
  return Str::from_utf8_unchecked(start, static_cast<usize>(end - start));
}

// Writes the decimal digits of `n` so that they end at the end of `buffer`
// and returns them; the Str borrows `buffer`. A buffer shorter than the
// digits is a contract violation: it panics, reporting the caller's line.
// A buffer of the type's longest length (3, 5, 10, 20, 39) always fits.
inline Str fmt_u64(u64 n, SliceMut<u8> buffer, panic::Location at = panic::Location::caller()) {
  if (buffer.len() < 20) [[unlikely]]
    return detail::fmt_u64_short_buffer(n, buffer, at);
  u8* const end = buffer.end();
  u8* const start = detail::write_digits(n, end);
  return Str::from_utf8_unchecked(start, static_cast<usize>(end - start));
}
inline Str fmt_u32(u32 n, SliceMut<u8> buffer, panic::Location at = panic::Location::caller()) {
  if (buffer.len() < 10) [[unlikely]]
    return detail::fmt_u64_short_buffer(n, buffer, at);
  u8* const end = buffer.end();
  u8* const start = detail::write_digits(n, end);
  return Str::from_utf8_unchecked(start, static_cast<usize>(end - start));
}
inline Str fmt_u16(u16 n, SliceMut<u8> buffer, panic::Location at = panic::Location::caller()) {
  return fmt_u32(n, buffer, at);
}
inline Str fmt_u8(u8 n, SliceMut<u8> buffer, panic::Location at = panic::Location::caller()) {
  return fmt_u32(n, buffer, at);
}
inline Str fmt_usize(usize n, SliceMut<u8> buffer, panic::Location at = panic::Location::caller()) {
  return fmt_u64(n, buffer, at);
}
inline Str fmt_u128(u128 n, SliceMut<u8> buffer, panic::Location at = panic::Location::caller()) {
  if (buffer.len() < 39) [[unlikely]]
    return detail::fmt_u128_short_buffer(n, buffer, at);
  u8* const end = buffer.end();
  u8* const start = detail::write_u128(n, end);
  return Str::from_utf8_unchecked(start, static_cast<usize>(end - start));
}

} // namespace vesk::core::fmt::num

namespace vesk::core::fmt {

template <class T>
requires num::detail::Integer<T>
struct Display<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::display(value, f); }
};

// Hexadecimal when a Debug flag asks for it (lower case first), else as
// Display.
template <class T>
requires num::detail::Integer<T>
struct Debug<T> {
  static Result fmt(T value, Formatter& f) {
    const u32 bits = f.options().flags;
    if (bits & (flags::DEBUG_LOWER_HEX | flags::DEBUG_UPPER_HEX)) [[unlikely]]
      return num::detail::radix(
          value, (bits & flags::DEBUG_LOWER_HEX) ? num::detail::Radix::LowerHex : num::detail::Radix::UpperHex, f);
    return num::detail::display(value, f);
  }
};

template <class T>
requires num::detail::Integer<T>
struct LowerHex<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::radix(value, num::detail::Radix::LowerHex, f); }
};
template <class T>
requires num::detail::Integer<T>
struct UpperHex<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::radix(value, num::detail::Radix::UpperHex, f); }
};
template <class T>
requires num::detail::Integer<T>
struct Octal<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::radix(value, num::detail::Radix::Octal, f); }
};
template <class T>
requires num::detail::Integer<T>
struct Binary<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::radix(value, num::detail::Radix::Binary, f); }
};
template <class T>
requires num::detail::Integer<T>
struct LowerExp<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::exp(value, num::detail::Letter::Lower, f); }
};
template <class T>
requires num::detail::Integer<T>
struct UpperExp<T> {
  static Result fmt(T value, Formatter& f) { return num::detail::exp(value, num::detail::Letter::Upper, f); }
};

} // namespace vesk::core::fmt

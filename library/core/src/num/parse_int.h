// Integers from ASCII text, in any radix from 2 to 36.
//
//   from_ascii_bytes_radix<T>(bytes, radix)  bytes to T
//   from_str_radix<T>(text, radix)           the same for a Str
//   from_str<T>(text)                        decimal text
//
// T is any integer type except bool and the character types (u8 … u128,
// i8 … i128, and their other spellings). The grammar: an optional sign,
// then one or more digits and nothing else. '+' is accepted for every type,
// '-' only for signed ones; digits are '0'-'9' and letters of either case
// for the values 10 to 35, each below the radix. No space, no prefix such as
// "0x", no digit separator.
//
// Errors (ParseIntError, num/int_error.h), whichever comes first from the
// left: Empty for no bytes at all; InvalidDigit for a sign with nothing after
// it or a byte that is not a digit of the radix; PosOverflow (NegOverflow
// for a negative number) as soon as the digits so far exceed the type. A
// radix outside 2 … 36 is a broken contract: it panics at the caller's
// location. Any other input yields a value or an error; nothing allocates.
//
// The parsers are templates in this header so that a call with a constant
// radix compiles down to the loop for that radix.
#pragma once

#include "core/src/num/int_error.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

#include <limits>
#include <type_traits>

namespace vesk::core::num {

// The integer types the parsers produce.
template <class T>
concept ParseableInt = (::std::is_integral_v<T> || ::std::is_same_v<T, u128> || ::std::is_same_v<T, i128>) &&
                       !::std::is_same_v<T, bool> && !::std::is_same_v<T, char> &&
                       !::std::is_same_v<T, wchar_t> && !::std::is_same_v<T, char8_t> &&
                       !::std::is_same_v<T, char16_t> && !::std::is_same_v<T, char32_t>;

// "from_ascii_bytes_radix: radix must lie in the range `[2, 36]` - found {}"
[[noreturn, gnu::cold, gnu::visibility("default")]] void from_ascii_bytes_radix_panic(u32 radix,
                                                                                      const panic::Location& location);

namespace detail {

template <usize Bytes> struct UnsignedOfSize;
template <> struct UnsignedOfSize<1> {
  using type = u8;
};
template <> struct UnsignedOfSize<2> {
  using type = u16;
};
template <> struct UnsignedOfSize<4> {
  using type = u32;
};
template <> struct UnsignedOfSize<8> {
  using type = u64;
};
template <> struct UnsignedOfSize<16> {
  using type = u128;
};
template <class T> using UnsignedOf = typename UnsignedOfSize<sizeof(T)>::type;

template <class T> inline constexpr bool IS_SIGNED = ::std::is_signed_v<T> || ::std::is_same_v<T, i128>;

template <class T> constexpr UnsignedOf<T> max_of() {
  using U = UnsignedOf<T>;
  return IS_SIGNED<T> ? static_cast<U>(static_cast<U>(~U(0)) >> 1) : static_cast<U>(~U(0));
}

// For each radix, the largest digit count d such that every d-digit string
// fits T: the largest d with radix^d - 1 <= max. Up to that many digits the
// accumulation needs no overflow check (16 hexadecimal digits into u64, 19
// decimal ones; one digit less for the signed types, whose negative range is
// one larger than the positive one and so fits as well).
template <class T> struct SafeDigits {
  u8 count[37];
  consteval SafeDigits() : count{} {
    using U = UnsignedOf<T>;
    const U max = max_of<T>();
    for (u32 radix = 2; radix <= 36; ++radix) {
      // power * radix <= max + 1, without computing max + 1 (which wraps for
      // the widest unsigned types).
      const U limit = static_cast<U>(max / radix + (max % radix == radix - 1 ? 1 : 0));
      U power = 1;
      u8 digits = 0;
      while (power <= limit) {
        ++digits;
        if (power > max / radix) break;
        power = static_cast<U>(power * radix);
      }
      count[radix] = digits;
    }
  }
};
template <class T> inline constexpr SafeDigits<T> SAFE_DIGITS{};

static_assert(SAFE_DIGITS<u64>.count[16] == 16 && SAFE_DIGITS<u64>.count[10] == 19);
static_assert(SAFE_DIGITS<i64>.count[10] == 18 && SAFE_DIGITS<u128>.count[16] == 32);
static_assert(SAFE_DIGITS<u8>.count[36] == 1 && SAFE_DIGITS<u8>.count[2] == 8 && SAFE_DIGITS<i8>.count[2] == 7);

// The value of `byte` as a digit, or 36 or more when it is none: '0'-'9',
// then letters of either case from 10. The caller compares with the radix.
constexpr u32 digit_value(u8 byte, u32 radix) {
  const u32 decimal = static_cast<u32>(byte) - u32('0');
  if (radix <= 10 || decimal < 10) return decimal;
  // Setting bit 5 folds 'A'-'Z' onto 'a'-'z' and moves no other byte into
  // that range.
  const u32 letter = static_cast<u32>(byte | 0x20) - u32('a');
  return letter < 26 ? letter + 10 : 36;
}

// Accumulates `length` digits that cannot overflow Acc. Returns false at an
// invalid digit: with no overflow possible, its position does not matter.
template <class Acc> constexpr bool accumulate_unchecked(const u8* digits, usize length, u32 radix, Acc& value) {
  Acc acc = value;
  for (usize i = 0; i < length; ++i) {
    const u32 digit = digit_value(digits[i], radix);
    if (digit >= radix) return false;
    acc = static_cast<Acc>(acc * radix + digit);
  }
  value = acc;
  return true;
}

template <class T> constexpr IntErrorKind overflow_kind(bool negative) {
  return negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
}

// The parser behind every entry; the radix is already checked.
template <class T> constexpr result::Result<T, ParseIntError> parse(const u8* bytes, usize length, u32 radix) {
  using U = UnsignedOf<T>;
  // Narrow types accumulate in 32 bits: the same instructions, no partial
  // registers.
  using Acc = ::std::conditional_t<(sizeof(U) < 4), u32, U>;

  if (length == 0) return result::Err(ParseIntError(IntErrorKind::Empty));
  bool negative = false;
  if (bytes[0] == '+' || bytes[0] == '-') {
    if (length == 1) return result::Err(ParseIntError(IntErrorKind::InvalidDigit));
    // For an unsigned type '-' stays and fails as an invalid digit.
    if (bytes[0] == '+' || IS_SIGNED<T>) {
      negative = bytes[0] == '-';
      ++bytes;
      --length;
    }
  }

  // Whatever the length, the first `safe` digits cannot overflow.
  const usize safe = SAFE_DIGITS<T>.count[radix];
  const usize prefix = length < safe ? length : safe;
  Acc magnitude = 0;
  if (!accumulate_unchecked(bytes, prefix, radix, magnitude))
    return result::Err(ParseIntError(IntErrorKind::InvalidDigit));
  // The magnitude is at most T's maximum, so its negation fits as well.
  T value = negative ? static_cast<T>(U(0) - static_cast<U>(magnitude)) : static_cast<T>(magnitude);
  if (length == prefix) [[likely]]
    return result::Ok(value);

  // Each further digit may overflow: the product first, then the digit (an
  // invalid digit wins over an overflow at the same position), then the sum.
  const T base = static_cast<T>(radix);
  for (usize i = prefix; i < length; ++i) {
    T product;
    const bool product_overflows = __builtin_mul_overflow(value, base, &product);
    const u32 digit = digit_value(bytes[i], radix);
    if (digit >= radix) return result::Err(ParseIntError(IntErrorKind::InvalidDigit));
    if (product_overflows) return result::Err(ParseIntError(overflow_kind<T>(negative)));
    const bool sum_overflows = negative ? __builtin_sub_overflow(product, static_cast<T>(digit), &value)
                                        : __builtin_add_overflow(product, static_cast<T>(digit), &value);
    if (sum_overflows) return result::Err(ParseIntError(overflow_kind<T>(negative)));
  }
  return result::Ok(value);
}

} // namespace detail

// `bytes` as an integer of type T in `radix`; see the top of this header
// for the grammar and the errors. Panics when the radix is not in 2 … 36.
template <ParseableInt T>
constexpr result::Result<T, ParseIntError> from_ascii_bytes_radix(slice::Slice<u8> bytes, u32 radix,
                                                                  const panic::Location& location = panic::Location::caller()) {
  if (radix < 2 || radix > 36) [[unlikely]]
    from_ascii_bytes_radix_panic(radix, location);
  return detail::parse<T>(bytes.data(), bytes.len(), radix);
}

// The same for text.
template <ParseableInt T>
result::Result<T, ParseIntError> from_str_radix(str::Str text, u32 radix,
                                                const panic::Location& location = panic::Location::caller()) {
  if (radix < 2 || radix > 36) [[unlikely]]
    from_ascii_bytes_radix_panic(radix, location);
  return detail::parse<T>(text.data(), text.len(), radix);
}

// Decimal text as T: the parse that `"42"` into an integer type means.
template <ParseableInt T> result::Result<T, ParseIntError> from_str(str::Str text) {
  return detail::parse<T>(text.data(), text.len(), 10);
}

} // namespace vesk::core::num

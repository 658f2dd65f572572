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
// Decimal and hexadecimal text have loops of their own, picked while
// compiling when the radix is a constant. The loop is kept out of line on
// purpose: inlined into a caller, the compiler assembles a narrow result in
// memory piece by piece and the load of the whole waits for the stores,
// which measured slower than the call.
#pragma once

#include "core/src/num/int_error.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/primitive/int_traits.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

#include <type_traits>

namespace vesk::core::num {

// The integer types the parsers produce.
template <class T>
concept ParseableInt = (::std::is_integral_v<T> || ::std::is_same_v<T, u128> ||
                        ::std::is_same_v<T, i128>)&&!::std::is_same_v<T, bool> &&
                       !::std::is_same_v<T, char> && !::std::is_same_v<T, wchar_t> && !::std::is_same_v<T, char8_t> &&
                       !::std::is_same_v<T, char16_t> && !::std::is_same_v<T, char32_t>;

// "from_ascii_bytes_radix: radix must lie in the range `[2, 36]` - found {}"
[[noreturn, gnu::cold, gnu::visibility("default")]] void from_ascii_bytes_radix_panic(u32 radix,
                                                                                      const panic::Location& location);

namespace detail {

using primitive::IS_SIGNED;
using primitive::UnsignedOf;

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

// The value of every byte as a digit: '0'-'9', then letters of either case
// from 10; 0xFF for the bytes that are no digit in any radix. A table,
// because deciding between the two ranges with a branch costs a
// misprediction at every other digit of mixed hexadecimal text.
struct DigitValues {
  u8 value[256];
  consteval DigitValues() : value{} {
    for (u32 byte = 0; byte < 256; ++byte) {
      u8 digit = 0xFF;
      if (byte >= '0' && byte <= '9') digit = static_cast<u8>(byte - '0');
      if (byte >= 'a' && byte <= 'z') digit = static_cast<u8>(byte - 'a' + 10);
      if (byte >= 'A' && byte <= 'Z') digit = static_cast<u8>(byte - 'A' + 10);
      value[byte] = digit;
    }
  }
};
inline constexpr DigitValues DIGIT_VALUES{};

// The value of `byte` as a digit, or a number of at least 36 when it is
// none; the caller compares with the radix. Up to radix 10 only '0'-'9'
// count, and a subtraction is enough.
constexpr u32 digit_value(u8 byte, u32 radix) {
  if (radix <= 10) return static_cast<u32>(byte) - u32('0');
  return DIGIT_VALUES.value[byte];
}

// Eight ASCII bytes, the first in the lowest byte, as their decimal value,
// or false when any of them is not a digit. A digit byte is 0x30 to 0x39:
// its high nibble is 3, and adding 6 does not carry out of its low nibble.
inline bool eight_decimal_digits(const u8* digits, u32& value) {
  u64 chunk;
  __builtin_memcpy(&chunk, digits, 8);
  constexpr u64 HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0;
  constexpr u64 THREES = 0x3333333333333333;
  if (((chunk & HIGH_NIBBLES) | (((chunk + 0x0606060606060606) & HIGH_NIBBLES) >> 4)) != THREES) return false;
  chunk -= 0x3030303030303030;
  // Adjacent lanes merge pairwise, the earlier (more significant) digit
  // times the lane's radix: bytes into two-digit 16-bit lanes, those into
  // four-digit 32-bit lanes, those into the whole value.
  chunk = ((chunk * 10) + (chunk >> 8)) & 0x00FF00FF00FF00FF;
  chunk = ((chunk * 100) + (chunk >> 16)) & 0x0000FFFF0000FFFF;
  chunk = (chunk * 10000) + (chunk >> 32);
  value = static_cast<u32>(chunk);
  return true;
}

// Accumulates `length` digits that cannot overflow Acc. Returns false at an
// invalid digit: with no overflow possible, its position does not matter.
// `Radix` is the radix when it is known while compiling, else 0 and the
// radix is `runtime_radix`.
template <u32 Radix, class Acc>
constexpr bool accumulate_unchecked(const u8* digits, usize length, u32 runtime_radix, Acc& value) {
  const u32 radix = Radix != 0 ? Radix : runtime_radix;
  Acc acc = value;
  usize i = 0;
  // Within the count that cannot overflow, a step of eight digits cannot
  // either: what it builds is the value of the digits so far.
  if constexpr (Radix == 10) {
    if (!::std::is_constant_evaluated()) {
      for (; length - i >= 8; i += 8) {
        u32 eight;
        if (!eight_decimal_digits(digits + i, eight)) return false;
        acc = static_cast<Acc>(acc * 100000000 + eight);
      }
    }
  }
  for (; i < length; ++i) {
    const u32 digit = digit_value(digits[i], radix);
    if (digit >= radix) return false;
    acc = static_cast<Acc>(acc * radix + digit);
  }
  value = acc;
  return true;
}

constexpr IntErrorKind overflow_kind(bool negative) {
  return negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
}

template <class T> using Accumulator = ::std::conditional_t<(sizeof(UnsignedOf<T>) < 4), u32, UnsignedOf<T>>;

template <class T> constexpr T with_sign(UnsignedOf<T> magnitude, bool negative) {
  return negative ? static_cast<T>(UnsignedOf<T>(0) - magnitude) : static_cast<T>(magnitude);
}

// More digits than the count that cannot overflow: the first `safe` ones
// unchecked, then each further one checked. Out of line, so that the loop
// for the common lengths stays small.
template <class T, u32 Radix>
[[gnu::noinline]] constexpr result::Result<T, ParseIntError> parse_long(const u8* bytes, usize length, bool negative,
                                                                        u32 runtime_radix) {
  const u32 radix = Radix != 0 ? Radix : runtime_radix;
  const usize safe = SAFE_DIGITS<T>.count[radix];
  Accumulator<T> magnitude = 0;
  if (!accumulate_unchecked<Radix>(bytes, safe, radix, magnitude))
    return result::Err(ParseIntError(IntErrorKind::InvalidDigit));
  T value = with_sign<T>(static_cast<UnsignedOf<T>>(magnitude), negative);

  // The product first, then the digit (an invalid digit wins over an
  // overflow at the same position), then the sum.
  const T base = static_cast<T>(radix);
  for (usize i = safe; i < length; ++i) {
    T product;
    const bool product_overflows = __builtin_mul_overflow(value, base, &product);
    const u32 digit = digit_value(bytes[i], radix);
    if (digit >= radix) return result::Err(ParseIntError(IntErrorKind::InvalidDigit));
    if (product_overflows) return result::Err(ParseIntError(overflow_kind(negative)));
    const bool sum_overflows = negative ? __builtin_sub_overflow(product, static_cast<T>(digit), &value)
                                        : __builtin_add_overflow(product, static_cast<T>(digit), &value);
    if (sum_overflows) return result::Err(ParseIntError(overflow_kind(negative)));
  }
  return result::Ok(value);
}

// The parser behind every entry; the radix is already checked. `Radix` as
// for accumulate_unchecked. Out of line: see the top of this header.
template <class T, u32 Radix>
[[gnu::noinline]] constexpr result::Result<T, ParseIntError> parse(const u8* bytes, usize length, u32 runtime_radix) {
  const u32 radix = Radix != 0 ? Radix : runtime_radix;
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
  // Up to `safe` digits no value overflows; the magnitude is then at most
  // T's maximum, so its negation fits as well.
  if (length > SAFE_DIGITS<T>.count[radix]) [[unlikely]]
    return parse_long<T, Radix>(bytes, length, negative, radix);
  Accumulator<T> magnitude = 0;
  if (!accumulate_unchecked<Radix>(bytes, length, radix, magnitude))
    return result::Err(ParseIntError(IntErrorKind::InvalidDigit));
  return result::Ok(with_sign<T>(static_cast<UnsignedOf<T>>(magnitude), negative));
}

// Decimal and hexadecimal get loops of their own; other radices share one.
template <class T>
constexpr result::Result<T, ParseIntError> parse_any_radix(const u8* bytes, usize length, u32 radix) {
  if (radix == 10) return parse<T, 10>(bytes, length, radix);
  if (radix == 16) return parse<T, 16>(bytes, length, radix);
  return parse<T, 0>(bytes, length, radix);
}

} // namespace detail

// `bytes` as an integer of type T in `radix`; see the top of this header
// for the grammar and the errors. Panics when the radix is not in 2 … 36.
template <ParseableInt T>
constexpr result::Result<T, ParseIntError>
from_ascii_bytes_radix(slice::Slice<u8> bytes, u32 radix, const panic::Location& location = panic::Location::caller()) {
  if (radix < 2 || radix > 36) [[unlikely]]
    from_ascii_bytes_radix_panic(radix, location);
  return detail::parse_any_radix<T>(bytes.data(), bytes.len(), radix);
}

// The same for text.
template <ParseableInt T>
result::Result<T, ParseIntError> from_str_radix(str::Str text, u32 radix,
                                                const panic::Location& location = panic::Location::caller()) {
  if (radix < 2 || radix > 36) [[unlikely]]
    from_ascii_bytes_radix_panic(radix, location);
  return detail::parse_any_radix<T>(text.data(), text.len(), radix);
}

// Decimal text as T: the parse that `"42"` into an integer type means.
template <ParseableInt T> result::Result<T, ParseIntError> from_str(str::Str text) {
  return detail::parse<T, 10>(text.data(), text.len(), 10);
}

} // namespace vesk::core::num

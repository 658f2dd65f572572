// The scientific form of integers: d[.ddd]e<exponent>.

#include "core/src/fmt/num.h"
#include "core/src/fmt/num/digits.h"
#include "core/src/fmt/parts.h"

namespace vesk::core::fmt::num::detail {

namespace {

// 10^0 … 10^MAX, where 10^MAX is the largest power of ten of the type.
template <class UInt, usize Max> struct PowersOfTen { UInt values[Max + 1]; };
template <class UInt, usize Max> consteval PowersOfTen<UInt, Max> make_powers_of_ten() {
  PowersOfTen<UInt, Max> table{};
  UInt power = 1;
  for (usize k = 0; k <= Max; ++k) {
    table.values[k] = power;
    if (k < Max) power *= 10;
  }
  return table;
}
constexpr auto POW10_U64 = make_powers_of_ten<u64, 19>();
constexpr auto POW10_U128 = make_powers_of_ten<u128, 38>();

u64 pow10(u64, usize k) { return POW10_U64.values[k]; }
u128 pow10(u128, usize k) { return POW10_U128.values[k]; }

u8* digits_of(u64 n, u8* end) { return write_digits(n, end); }
u8* digits_of(u128 n, u8* end) { return write_digits_u128(n, end); }

usize decimal_len(u64 n) { return decimal_len_u64(n); }
usize decimal_len(u128 n) { return decimal_len_u128(n); }

template <class UInt> Result exp_common(UInt n, bool is_nonnegative, Letter letter, Formatter& f) {
  // The exponent: the number of digits after the first one.
  const usize digits_after_first = decimal_len(n) - 1;
  usize exponent = digits_after_first;
  usize added_zeros = 0;

  const Option<u16> precision = f.precision();
  if (precision.is_some()) {
    const usize wanted = *precision;
    if (wanted < digits_after_first) {
      // Drop the digits beyond the precision and round half to even.
      const usize dropped = digits_after_first - wanted;
      const UInt unit = pow10(n, dropped);
      UInt kept = n / unit;
      const UInt rest = n % unit;
      const UInt half = unit / 2;
      if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
      // A carry out of all nines (999 -> 1000) gains a digit: the
      // mantissa keeps its length and the exponent grows instead.
      if (kept == pow10(n, wanted + 1)) {
        kept /= 10;
        ++exponent;
      }
      n = kept;
    } else {
      added_zeros = wanted - digits_after_first;
    }
  } else {
    // Zero keeps its one digit: 0e0.
    while (n != 0 && n % 10 == 0) n /= 10;
  }

  u8 digits[39];
  u8* const digits_end = digits + sizeof digits;
  const u8* const first = digits_of(n, digits_end);
  const auto digit_count = static_cast<usize>(digits_end - first);

  // The first digit, the point and the other digits, then the letter and the
  // exponent (at most two digits: the largest is 38).
  u8 text[39 + 1 + 3];
  usize length = 0;
  text[length++] = first[0];
  if (digit_count > 1 || added_zeros > 0) {
    text[length++] = '.';
    __builtin_memcpy(text + length, first + 1, digit_count - 1);
    length += digit_count - 1;
  }
  const usize mantissa_length = length;
  text[length++] = letter == Letter::Upper ? 'E' : 'e';
  if (exponent >= 10) text[length++] = DECIMAL_PAIRS.bytes[exponent * 2];
  text[length++] = DECIMAL_PAIRS.bytes[exponent * 2 + 1];

  if (added_zeros == 0) return f.pad_integral(is_nonnegative, Str(), Str::from_utf8_unchecked(text, length));

  const numfmt::Part parts[] = {
      numfmt::Part::copy(Slice<u8>(text, mantissa_length)),
      numfmt::Part::zero(added_zeros),
      numfmt::Part::copy(Slice<u8>(text + mantissa_length, length - mantissa_length)),
  };
  const Str sign = !is_nonnegative ? Str("-") : f.sign_plus() ? Str("+") : Str();
  return f.pad_formatted_parts(numfmt::Formatted{sign, Slice<numfmt::Part>(parts)});
}

} // namespace

Result exp_u64(u64 magnitude, bool is_nonnegative, Letter letter, Formatter& f) {
  return exp_common(magnitude, is_nonnegative, letter, f);
}

Result exp_u128(u128 magnitude, bool is_nonnegative, Letter letter, Formatter& f) {
  // The same text as the 64-bit form whenever the value fits, without
  // 128-bit divisions.
  if (magnitude <= ~u64{0}) return exp_common(static_cast<u64>(magnitude), is_nonnegative, letter, f);
  return exp_common(magnitude, is_nonnegative, letter, f);
}

} // namespace vesk::core::fmt::num::detail

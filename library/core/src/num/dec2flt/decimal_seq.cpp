#include "core/src/num/dec2flt/decimal_seq.h"

#include "core/src/num/dec2flt/digits.h"

namespace vesk::core::num::dec2flt {

namespace {

// The decimal digits of 5^k for k = 0 ... 60, built while compiling.
// Multiplying 0.D by 2^k = 10^k / 5^k adds k - (digits of 5^k) + 1 digits
// in front of the point when 0.D >= 0.P (P the digits of 5^k), one fewer
// otherwise.
struct FivePowers {
  static constexpr usize COUNT = DecimalSeq::MAX_SHIFT + 1;
  u16 offset[COUNT + 1] = {};
  u8 digits[1400] = {};
};

constexpr FivePowers make_five_powers() {
  FivePowers table;
  // The current power, least significant digit first.
  u8 power[64] = {1};
  usize length = 1;
  usize used = 0;
  for (usize k = 0; k < FivePowers::COUNT; ++k) {
    table.offset[k] = static_cast<u16>(used);
    for (usize i = length; i-- > 0;) table.digits[used++] = power[i];
    u32 carry = 0;
    for (usize i = 0; i < length; ++i) {
      const u32 value = power[i] * 5u + carry;
      power[i] = static_cast<u8>(value % 10);
      carry = value / 10;
    }
    if (carry != 0) power[length++] = static_cast<u8>(carry);
  }
  table.offset[FivePowers::COUNT] = static_cast<u16>(used);
  return table;
}

constexpr FivePowers FIVE_POWERS = make_five_powers();
static_assert(FIVE_POWERS.offset[FivePowers::COUNT] <= sizeof(FIVE_POWERS.digits));

// How many digits a left shift by `shift` adds in front of the point.
usize new_digits_of_left_shift(const DecimalSeq& d, u32 shift) {
  const usize start = FIVE_POWERS.offset[shift];
  const usize length = FIVE_POWERS.offset[shift + 1] - start;
  const usize grown = shift - length + 1;
  for (usize i = 0; i < length; ++i) {
    // Shorter than P with equal digits so far: D < P, because P ends in 5.
    if (i >= d.num_digits) return grown - 1;
    const u8 p = FIVE_POWERS.digits[start + i];
    if (d.digits[i] != p) return d.digits[i] < p ? grown - 1 : grown;
  }
  return grown;
}

} // namespace

void DecimalSeq::trim() {
  while (num_digits != 0 && digits[num_digits - 1] == 0) --num_digits;
}

void DecimalSeq::left_shift(u32 shift) {
  if (num_digits == 0) return;
  const usize added = new_digits_of_left_shift(*this, shift);
  // From the last digit to the first: each digit times 2^shift plus the
  // carry, written `added` places further on.
  usize read = num_digits;
  usize write = num_digits + added;
  u64 n = 0;
  while (read != 0) {
    --read;
    --write;
    n += static_cast<u64>(digits[read]) << shift;
    const u64 quotient = n / 10;
    const u64 remainder = n - 10 * quotient;
    if (write < MAX_DIGITS)
      digits[write] = static_cast<u8>(remainder);
    else if (remainder > 0)
      truncated = true;
    n = quotient;
  }
  while (n > 0) {
    --write;
    const u64 quotient = n / 10;
    const u64 remainder = n - 10 * quotient;
    if (write < MAX_DIGITS)
      digits[write] = static_cast<u8>(remainder);
    else if (remainder > 0)
      truncated = true;
    n = quotient;
  }
  num_digits += added;
  if (num_digits > MAX_DIGITS) num_digits = MAX_DIGITS;
  decimal_point += static_cast<i32>(added);
  trim();
}

void DecimalSeq::right_shift(u32 shift) {
  usize read = 0;
  usize write = 0;
  u64 n = 0;
  // Gather leading digits until the quotient is non-zero.
  while ((n >> shift) == 0) {
    if (read < num_digits) {
      n = 10 * n + digits[read];
      ++read;
    } else if (n == 0) {
      return; // the value is zero
    } else {
      while ((n >> shift) == 0) {
        n *= 10;
        ++read;
      }
      break;
    }
  }
  decimal_point -= static_cast<i32>(read) - 1;
  if (decimal_point < -DECIMAL_POINT_RANGE) {
    // Far below every type's smallest value: zero.
    num_digits = 0;
    decimal_point = 0;
    truncated = false;
    return;
  }
  const u64 mask = (u64{1} << shift) - 1;
  while (read < num_digits) {
    const u8 digit = static_cast<u8>(n >> shift);
    n = 10 * (n & mask) + digits[read];
    ++read;
    digits[write] = digit;
    ++write;
  }
  while (n > 0) {
    const u8 digit = static_cast<u8>(n >> shift);
    n = 10 * (n & mask);
    if (write < MAX_DIGITS) {
      digits[write] = digit;
      ++write;
    } else if (digit > 0) {
      truncated = true;
    }
  }
  num_digits = write;
  trim();
}

u64 DecimalSeq::round() const {
  if (num_digits == 0 || decimal_point < 0) return 0;
  if (decimal_point > 18) return ~u64{0};
  const usize point = static_cast<usize>(decimal_point);
  u64 n = 0;
  for (usize i = 0; i < point; ++i) n = 10 * n + (i < num_digits ? digits[i] : 0);
  bool round_up = false;
  if (point < num_digits) {
    round_up = digits[point] >= 5;
    // Exactly one half, unless dropped digits say more: to even.
    if (digits[point] == 5 && point + 1 == num_digits)
      round_up = truncated || (point != 0 && (digits[point - 1] & 1) != 0);
  }
  return n + (round_up ? 1 : 0);
}

DecimalSeq parse_decimal_seq(const u8* s, const u8* end) {
  DecimalSeq d;
  const u8* const start = s;
  while (s != end && *s == '0') ++s;
  while (s != end && is_digit(*s)) d.try_add_digit(static_cast<u8>(*s++ - '0'));
  i64 decimal_point = 0;
  if (s != end && *s == '.') {
    ++s;
    const u8* const first = s;
    // Zeros right after the point only move it while no digit has been kept.
    if (d.num_digits == 0)
      while (s != end && *s == '0') ++s;
    while (end - s >= 8 && d.num_digits + 8 < DecimalSeq::MAX_DIGITS) {
      const u64 word = read_u64(s);
      if (!is_8digits(word)) break;
      const u64 values = word - 0x3030303030303030;
      __builtin_memcpy(d.digits + d.num_digits, &values, 8);
      d.num_digits += 8;
      s += 8;
    }
    while (s != end && is_digit(*s)) d.try_add_digit(static_cast<u8>(*s++ - '0'));
    decimal_point = -(s - first);
  }
  if (d.num_digits != 0) {
    // Trailing zeros are not significant, wherever they stand.
    usize trailing_zeros = 0;
    for (const u8* p = s; p != start;) {
      const u8 c = *--p;
      if (c == '0')
        ++trailing_zeros;
      else if (c != '.')
        break;
    }
    d.num_digits -= trailing_zeros;
    decimal_point += static_cast<i64>(trailing_zeros) + static_cast<i64>(d.num_digits);
    if (d.num_digits > DecimalSeq::MAX_DIGITS) {
      d.truncated = true;
      d.num_digits = DecimalSeq::MAX_DIGITS;
    }
  }
  if (s != end && (*s | 0x20) == 'e') {
    ++s;
    bool negative = false;
    if (s != end && (*s == '-' || *s == '+')) {
      negative = *s == '-';
      ++s;
    }
    i64 exponent = 0;
    while (s != end && is_digit(*s)) {
      if (exponent < EXPONENT_LIMIT) exponent = 10 * exponent + (*s - '0');
      ++s;
    }
    decimal_point += negative ? -exponent : exponent;
  }
  // Far outside ±2^31 the value is zero or infinite anyway.
  constexpr i64 LIMIT = 0x7FFFFFFF;
  d.decimal_point = static_cast<i32>(decimal_point < -LIMIT ? -LIMIT : decimal_point > LIMIT ? LIMIT : decimal_point);
  return d;
}

} // namespace vesk::core::num::dec2flt

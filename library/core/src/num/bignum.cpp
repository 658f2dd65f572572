// Big64x20 arithmetic: schoolbook digit loops with 128-bit intermediates.

#include "core/src/num/bignum.h"

#include "core/src/panicking/panicking.h"

namespace vesk::core::num::bignum {

namespace {

// A result that would need digit `index` (at or past the capacity).
[[noreturn, gnu::cold]] void overflow(usize index, const panic::Location& at) {
  panicking::panic_bounds_check(index, Big64x20::CAPACITY, at);
}

// The digits in use once leading zero digits are dropped.
usize trimmed(const u64* digits, usize size) {
  while (size > 0 && digits[size - 1] == 0) --size;
  return size;
}

} // namespace

bool Big64x20::is_zero() const {
  // `size` may count leading zero digits, so a non-zero `size` alone does not prove the value
  // non-zero.
  for (usize i = 0; i < size; ++i)
    if (base[i] != 0) return false;
  return true;
}

usize Big64x20::bit_length() const {
  const usize used = trimmed(base, size);
  // A zero value must leave here, because __builtin_clzll is undefined for 0; after trimming, the
  // top digit is non-zero.
  if (used == 0) return 0;
  return (used - 1) * 64 + (64 - static_cast<usize>(__builtin_clzll(base[used - 1])));
}

Big64x20& Big64x20::add(const Big64x20& other, panic::Location at) {
  const usize longest = size > other.size ? size : other.size;
  bool carry = false;
  // Running past the shorter operand's size is fine, since its digits there are zero.
  for (usize i = 0; i < longest; ++i) {
    u64 sum;
    const bool c1 = __builtin_add_overflow(base[i], other.base[i], &sum);
    const bool c2 = __builtin_add_overflow(sum, u64{carry}, &sum);
    base[i] = sum;
    // At most one of the two additions can wrap: if the first does, its sum is at most 2^64 - 2,
    // which still has room for the carry.
    carry = c1 || c2;
  }
  size = longest;
  if (carry) {
    if (size == CAPACITY) overflow(size, at);
    base[size++] = 1;
  }
  return *this;
}

Big64x20& Big64x20::add_small(u64 value, panic::Location at) {
  usize i = 0;
  u64 carry = value;
  // Stops at the first digit that absorbs the carry. Adding 1 to the single digit 2^64 - 1 leaves
  // 0, carries 1 into digit 1 and ends with i = 2, which becomes the new size.
  while (carry != 0) {
    if (i == CAPACITY) overflow(i, at);
    const bool c = __builtin_add_overflow(base[i], carry, &base[i]);
    carry = c ? 1 : 0;
    ++i;
  }
  if (i > size) size = i;
  return *this;
}

Big64x20& Big64x20::sub(const Big64x20& other, panic::Location at) {
  const usize longest = size > other.size ? size : other.size;
  bool borrow = false;
  for (usize i = 0; i < longest; ++i) {
    u64 difference;
    const bool b1 = __builtin_sub_overflow(base[i], other.base[i], &difference);
    const bool b2 = __builtin_sub_overflow(difference, u64{borrow}, &difference);
    base[i] = difference;
    borrow = b1 || b2;
  }
  // A borrow left after the top digit means `other` was larger; by now the digits already hold the
  // wrapped difference.
  if (borrow) panicking::panic("assertion failed: noborrow", at);
  size = trimmed(base, longest);
  return *this;
}

Big64x20& Big64x20::mul_small(u64 factor, panic::Location at) {
  u64 carry = 0;
  for (usize i = 0; i < size; ++i) {
    // Cannot overflow: (2^64 - 1)^2 plus a carry of at most 2^64 - 1 is below 2^128.
    const u128 product = static_cast<u128>(base[i]) * factor + carry;
    base[i] = static_cast<u64>(product);
    carry = static_cast<u64>(product >> 64);
  }
  if (carry != 0) {
    if (size == CAPACITY) overflow(size, at);
    base[size++] = carry;
  }
  return *this;
}

Big64x20& Big64x20::mul_pow2(usize bits, panic::Location at) {
  const usize digit_shift = bits / 64;
  const unsigned bit_shift = static_cast<unsigned>(bits % 64);
  const usize used = trimmed(base, size);
  if (used == 0) return *this;
  // The highest digit the result needs.
  const usize top_bits = (used - 1) * 64 + (64 - static_cast<usize>(__builtin_clzll(base[used - 1]))) + bits;
  // Bits rounded up to whole digits: 1 shifted by 64 has top_bits 65 and needs 2 digits.
  const usize new_size = (top_bits + 63) / 64;
  if (new_size > CAPACITY) overflow(new_size - 1, at);
  // From the top down, so that each source digit is read before it is
  // overwritten.
  for (usize i = new_size; i-- > digit_shift;) {
    const usize source = i - digit_shift;
    // `source` can equal `used` at the top, where the new digit consists only of bits pushed out
    // of the digit below.
    u64 digit = source < used ? base[source] << bit_shift : 0;
    // Skipped for whole-digit shifts, because shifting a u64 right by 64 is undefined.
    if (bit_shift != 0 && source >= 1 && source - 1 < used) digit |= base[source - 1] >> (64 - bit_shift);
    base[i] = digit;
  }
  for (usize i = 0; i < digit_shift && i < CAPACITY; ++i) base[i] = 0;
  size = new_size;
  return *this;
}

Big64x20& Big64x20::mul_pow5(usize exponent, panic::Location at) {
  // 5^27 is the largest power of five in a digit.
  constexpr u64 FIVE_POW_27 = 7450580596923828125ull;
  // An exponent of 60 takes two steps of 27 and leaves 6, so the last factor is 5^6 = 15625.
  while (exponent >= 27) {
    mul_small(FIVE_POW_27, at);
    exponent -= 27;
  }
  u64 rest = 1;
  for (usize i = 0; i < exponent; ++i) rest *= 5;
  return mul_small(rest, at);
}

Big64x20& Big64x20::mul_digits(Slice<u64> other, panic::Location at) {
  // Only the digits the product can reach are copied back.
  u64 product[2 * CAPACITY] = {};
  const usize a_size = trimmed(base, size);
  const usize b_size = trimmed(other.data(), other.len());
  // A factor longer than a whole number (a non-zero one: the product is at
  // least as long) cannot fit; found before the product would outgrow its
  // buffer.
  if (a_size != 0 && b_size > CAPACITY) overflow(b_size - 1, at);
  for (usize i = 0; i < a_size; ++i) {
    u64 carry = 0;
    for (usize j = 0; j < b_size; ++j) {
      // The largest case, (2^64 - 1)^2 + 2 * (2^64 - 1), is exactly 2^128 - 1, so the sum just
      // fits.
      const u128 t = static_cast<u128>(base[i]) * other.data()[j] + product[i + j] + carry;
      product[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    // Plain assignment is enough: earlier rows reached no further than product[i + b_size - 1].
    product[i + b_size] = carry;
  }
  const usize used = trimmed(product, a_size + b_size);
  if (used > CAPACITY) overflow(used - 1, at);
  // `base` is written only after the last read of `other` and after the capacity check, so `other`
  // may view this number's own digits and an overflow leaves the value unchanged.
  for (usize i = 0; i < used; ++i) base[i] = product[i];
  // Clears old digits above the result, which keeps everything past `size` zero as add and sub
  // rely on.
  for (usize i = used; i < size; ++i) base[i] = 0;
  size = used;
  return *this;
}

u64 Big64x20::div_rem_small(u64 divisor) {
  u64 remainder = 0;
  for (usize i = size; i-- > 0;) {
    // The remainder is below the divisor, so each quotient fits one digit. For 2^64 / 10 the top
    // digit 1 gives quotient 0 and remainder 1, then the low digit gives 1844674407370955161 and
    // remainder 6.
    const u128 current = (static_cast<u128>(remainder) << 64) | base[i];
    base[i] = static_cast<u64>(current / divisor);
    remainder = static_cast<u64>(current % divisor);
  }
  size = trimmed(base, size);
  return remainder;
}

::std::strong_ordering operator<=>(const Big64x20& a, const Big64x20& b) {
  const usize a_size = trimmed(a.base, a.size);
  const usize b_size = trimmed(b.base, b.size);
  // With leading zeros dropped, the number with more digits is larger; equal lengths are decided
  // by the highest digit that differs.
  if (a_size != b_size) return a_size <=> b_size;
  for (usize i = a_size; i-- > 0;)
    if (a.base[i] != b.base[i]) return a.base[i] <=> b.base[i];
  return ::std::strong_ordering::equal;
}

} // namespace vesk::core::num::bignum

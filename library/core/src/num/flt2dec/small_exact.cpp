// Exact digits of values whose binary expansion fits 128-bit arithmetic:
// an integer part below 2^128 and at most 120 fraction bits.
//
// Grisu cannot round such values when the digits asked for reach past
// their last non-zero digit (an integer at precision 6, 0.5 at precision
// 3): the remainder is then exactly zero, which its error bound cannot tell
// from a tiny negative. Here every digit is exact, so the rounding is too,
// and the answer is the one Dragon would give, without big integers.

#include "core/src/fmt/num/digits.h"
#include "core/src/num/flt2dec/strategy.h"

namespace vesk::core::num::flt2dec::small_exact {

namespace {

inline constexpr unsigned MAX_FRACTION_BITS = 120;

constexpr u64 POW10_U64[20] = {1,
                               10,
                               100,
                               1000,
                               10000,
                               100000,
                               1000000,
                               10000000,
                               100000000,
                               1000000000,
                               10000000000,
                               100000000000,
                               1000000000000,
                               10000000000000,
                               100000000000000,
                               1000000000000000,
                               10000000000000000,
                               100000000000000000,
                               1000000000000000000,
                               10000000000000000000ull};

// -1, 0 or 1: the dropped integer digits `rest` (their count is the
// position of the half) followed by the fraction `frac` / 2^bits, against
// one half of a unit of the last kept digit.
template <class Frac> int compare_with_half(const u8* rest, usize count, Frac frac, unsigned bits) {
  if (count == 0) {
    if (bits == 0 || frac == 0) return -1;
    const Frac half = static_cast<Frac>(1) << (bits - 1);
    return frac < half ? -1 : frac > half ? 1 : 0;
  }
  if (rest[0] != '5') return rest[0] < '5' ? -1 : 1;
  for (usize i = 1; i < count; ++i)
    if (rest[i] != '0') return 1;
  return frac != 0 ? 1 : 0;
}

// The digits of integer + frac / 2^bits. `Frac` holds ten times the
// fraction: u64 up to 60 fraction bits, u128 up to 120.
template <class Frac> Digits generate(u128 integer, Frac frac, unsigned bits, SliceMut<u8> buf, i16 limit) {
  const usize budget = buf.len();
  u8* const out = buf.data();
  const Frac mask = bits == 0 ? 0 : (static_cast<Frac>(1) << bits) - 1;

  i16 k;
  usize len = 0;
  int order;
  if (integer != 0) {
    u8 digits[40];
    u8* const end = digits + sizeof digits;
    const u8* const first = fmt::num::detail::write_digits_u128(integer, end);
    const auto count = static_cast<usize>(end - first);
    k = static_cast<i16>(count);
    if (k > limit) {
      const auto wanted = static_cast<usize>(k - limit);
      len = wanted < budget ? wanted : budget;
    }
    if (len <= count) {
      __builtin_memcpy(out, first, len);
      order = compare_with_half(first + len, count - len, frac, bits);
    } else {
      __builtin_memcpy(out, first, count);
      for (usize i = count; i < len; ++i) {
        frac *= 10;
        out[i] = static_cast<u8>('0' + static_cast<unsigned>(frac >> bits));
        frac &= mask;
      }
      order = compare_with_half(static_cast<const u8*>(nullptr), 0, frac, bits);
    }
  } else {
    // Below 1: skip the zeros after the point; the value is not zero, so
    // a digit comes.
    i32 zeros = 0;
    do {
      frac *= 10;
      ++zeros;
    } while ((frac >> bits) == 0);
    k = static_cast<i16>(1 - zeros);
    if (k > limit) {
      const auto wanted = static_cast<usize>(k - limit);
      len = wanted < budget ? wanted : budget;
    }
    if (len == 0) {
      // The value is frac / 2^bits * 10^(k - 1): against half of 10^k.
      const Frac half = static_cast<Frac>(5) << bits;
      order = frac < half ? -1 : frac > half ? 1 : 0;
    } else {
      for (usize i = 0; i < len; ++i) {
        if (i != 0) frac *= 10;
        out[i] = static_cast<u8>('0' + static_cast<unsigned>(frac >> bits));
        frac &= mask;
      }
      order = compare_with_half(static_cast<const u8*>(nullptr), 0, frac, bits);
    }
  }

  // Above half rounds up; a tie rounds to even, where no digit at all
  // counts as even.
  const bool round = order > 0 || (order == 0 && len > 0 && ((out[len - 1] - '0') & 1) != 0);
  if (round) {
    const Option<u8> carry = round_up(SliceMut<u8>(out, len));
    if (carry.is_some()) {
      ++k;
      if (k > limit && len < budget) out[len++] = *carry;
    }
  }
  return Digits{len, k};
}

} // namespace

Option<Digits> format_exact_opt(const DecodedFloat& d, SliceMut<u8> buf, i16 limit) {
  const unsigned mant_bits = 64 - static_cast<unsigned>(__builtin_clzll(d.mant));
  if (d.exp >= 0) {
    if (mant_bits + static_cast<unsigned>(d.exp) > 128) return None;
    return generate<u64>(static_cast<u128>(d.mant) << d.exp, 0, 0, buf, limit);
  }
  const auto bits = static_cast<unsigned>(-d.exp);
  if (bits <= 60) return generate<u64>(d.mant >> bits, d.mant & ((u64{1} << bits) - 1), bits, buf, limit);
  if (bits > MAX_FRACTION_BITS) return None;
  // The integral part is 0 or 1..7 (the significand has at most 63 bits).
  const u64 integer = bits < 64 ? d.mant >> bits : 0;
  const u128 frac = bits < 64 ? d.mant & ((u64{1} << bits) - 1) : d.mant;
  return generate<u128>(integer, frac, bits, buf, limit);
}

Option<usize> format_fixed(const DecodedFloat& d, usize frac_digits, SliceMut<u8> out) {
  if (frac_digits > MAX_FIXED_FRAC_DIGITS || out.len() < MAX_FIXED_LEN) return None;
  const unsigned mant_bits = 64 - static_cast<unsigned>(__builtin_clzll(d.mant));
  u64 integer;
  u64 frac;
  unsigned bits;
  if (d.exp >= 0) {
    if (mant_bits + static_cast<unsigned>(d.exp) > 64) return None;
    integer = d.mant << d.exp;
    frac = 0;
    bits = 0;
  } else {
    bits = static_cast<unsigned>(-d.exp);
    if (bits > 60) return None;
    integer = d.mant >> bits;
    frac = d.mant & ((u64{1} << bits) - 1);
  }

  // The fraction times 10^frac_digits, split at the binary point: the
  // kept digits and the remainder that rounds them.
  u64 kept = 0;
  if (bits != 0) {
    const u128 scaled = static_cast<u128>(frac) * POW10_U64[frac_digits];
    kept = static_cast<u64>(scaled >> bits);
    const u128 rest = scaled & ((static_cast<u128>(1) << bits) - 1);
    const u128 half = static_cast<u128>(1) << (bits - 1);
    // Half to even on the last kept digit: the fraction's, or the integer's
    // when no fractional digit is kept.
    const bool odd = ((frac_digits > 0 ? kept : integer) & 1) != 0;
    if (rest > half || (rest == half && odd)) {
      ++kept;
      if (kept == POW10_U64[frac_digits]) {
        kept = 0;
        ++integer;
      }
    }
  }

  // From the right: the fraction with its leading zeros, the point, then
  // the integer part.
  u8* const end = out.data() + out.len();
  u8* cursor = end;
  if (frac_digits > 0) {
    u8* const point = end - frac_digits;
    cursor = fmt::num::detail::write_digits(kept, end);
    while (cursor > point) *--cursor = '0';
    *--cursor = '.';
  }
  cursor = fmt::num::detail::write_digits(integer, cursor);
  return static_cast<usize>(cursor - out.data());
}

} // namespace vesk::core::num::flt2dec::small_exact

// Grisu: shortest and exact digits with 64-bit arithmetic.
//
// The value is scaled by a cached power of ten so that its binary exponent
// lies between -60 and -32: the integral part then has at most ten decimal
// digits and the fraction leaves room for a ×10 per digit. The scaling
// carries an error of less than one unit of the product, which the digit
// loops track; wherever that error could change a digit or the rounding,
// the generator declines and Dragon decides exactly.

#include "core/src/num/diy_float.h"
#include "core/src/num/flt2dec/cached_powers.h"
#include "core/src/num/flt2dec/strategy.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::num::flt2dec::grisu {

namespace {

using diy_float::Fp;

constexpr u32 POW10_U32[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// 10^0 to 10^19, the error after each count of fraction digits.
struct Pow10U64 {
  u64 at[20];
};
constexpr Pow10U64 POW10_U64 = [] {
  Pow10U64 table{};
  u64 power = 1;
  for (u64& entry : table.at) {
    entry = power;
    power *= 10;
  }
  return table;
}();

// The number of decimal digits of `x` (> 0) and 10^(that count - 1).
struct Kappa {
  u32 digits;
  u32 top_power;
};
Kappa max_pow10_no_more_than(u32 x) {
  // From the bit length, without a loop: 1233 / 4096 is just above
  // log10(2), so `guess` is the digit count minus one or minus two, and
  // one comparison tells which.
  const auto bits = static_cast<u32>(32 - __builtin_clz(x));
  const u32 guess = (bits * 1233) >> 12;
  const u32 digits = guess + (x >= POW10_U32[guess] ? 1 : 0);
  return {digits, POW10_U32[digits - 1]};
}

// Moves the last digit down while the candidate stays inside the widened
// interval and gets closer to the value, then checks that the value's error
// bounds agree on it and that it lies inside the safe interval.
//
// All distances are in the units of the scaled numbers: `remainder` is
// (upper bound - candidate), `threshold` the width of the widened interval,
// `plus1v` (upper bound - value), `ten_kappa` the unit of the last digit and
// `ulp` the error of the value.
bool round_and_weed(u8* last, u64 remainder, u64 threshold, u64 plus1v, u64 ten_kappa, u64 ulp) {
  // The value lies within ulp of its computed position.
  const u64 plus1v_down = plus1v + ulp; // upper bound - (value - ulp)
  const u64 plus1v_up = plus1v - ulp;   // upper bound - (value + ulp)

  // For the highest the value could be: step down while the next lower
  // candidate is inside the interval and no farther from it.
  u64 plus1w = remainder;
  while (plus1w < plus1v_up && threshold - plus1w >= ten_kappa &&
         (plus1w + ten_kappa < plus1v_up || plus1v_up - plus1w >= plus1w + ten_kappa - plus1v_up)) {
    --*last;
    plus1w += ten_kappa;
  }

  // For the lowest the value could be, one more step would win: the
  // answer depends on the error, so decline.
  if (plus1w < plus1v_down && threshold - plus1w >= ten_kappa &&
      (plus1w + ten_kappa < plus1v_down || plus1v_down - plus1w > plus1w + ten_kappa - plus1v_down))
    return false;

  // The candidate must lie inside the interval shrunk by the error on both
  // sides (the widened one grew by one unit each way, and the bounds
  // themselves are off by up to one).
  return 2 * ulp <= plus1w && plus1w <= threshold - 4 * ulp;
}

// Rounds the `len` digits of `buf` given the remainder `r` below them, the
// unit `u` of the last digit and the error `err` of the remainder: keeps
// them when every value within the error rounds down, adds one when every
// one rounds up, declines otherwise (an exact tie cannot be told apart from
// its neighbours here).
Option<Digits> possibly_round(SliceMut<u8> buf, usize len, i16 exp, i16 limit, u128 r, u128 u, u128 err) {
  if (err >= u || u - err <= err) return None;
  // r + err <= u/2 and r >= err: the true remainder is in [0, u/2).
  if (r >= err && 2 * (r + err) <= u) return Digits{len, exp};
  // r - err >= u/2: the true remainder is above half and below 1.5 units.
  if (r > err && 2 * (r - err) >= u) {
    const Option<u8> carry = round_up(SliceMut<u8>(buf.data(), len));
    if (carry.is_some()) {
      ++exp;
      // A carry out of all nines (or of no digit at all) gains a place:
      // one more digit when the budget and the limit allow it.
      if (exp > limit && len < buf.len()) buf.data()[len++] = *carry;
    }
    return Digits{len, exp};
  }
  return None;
}

// One integral digit of the shortest search: the next digit of the upper
// bound, and whether the candidate it ends is inside the widened interval.
struct IntegralDigits {
  u8* out;
  u32 remainder;
  u64 frac;
  u64 delta;
  unsigned e;
  u64 rest; // (upper bound - candidate) once a step stopped

  // Writes the digit of 10^log(Power); true (and `ten_kappa` = Power) when
  // the search stops there.
  template <u32 Power> bool step(usize& i, u32& ten_kappa) {
    const u32 q = remainder / Power;
    remainder %= Power;
    out[i++] = static_cast<u8>('0' + q);
    rest = (static_cast<u64>(remainder) << e) + frac;
    if (rest < delta) {
      ten_kappa = Power;
      return true;
    }
    return false;
  }
};

// "00" to "99": two digits per division when the integral part needs no
// stop test.
constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes the decimal digits of x, no leading zeros, so that they end just
// before `end`.
void write_all_digits(u8* end, u32 x) {
  while (x >= 100) {
    const u32 pair = x % 100;
    x /= 100;
    end -= 2;
    end[0] = static_cast<u8>(DIGIT_PAIRS[usize{2} * pair]);
    end[1] = static_cast<u8>(DIGIT_PAIRS[usize{2} * pair + 1]);
  }
  if (x >= 10) {
    end -= 2;
    end[0] = static_cast<u8>(DIGIT_PAIRS[usize{2} * x]);
    end[1] = static_cast<u8>(DIGIT_PAIRS[usize{2} * x + 1]);
  } else {
    *--end = static_cast<u8>('0' + x);
  }
}

// Never a result: the shortest digits have at least one digit.
constexpr Digits DECLINED{0, 0};

} // namespace

Digits format_shortest_or_decline(const DecodedFloat& d, SliceMut<u8> buf) {
  detail::check_shortest_requirements(d, buf.len());
  if (d.mant + d.plus >= (u64{1} << 61)) detail::assertion_failed("assertion failed: d.mant + d.plus < (1 << 61)");
  return format_decoded_shortest_or_decline(d, buf);
}

Digits format_decoded_shortest_or_decline(const DecodedFloat& d, SliceMut<u8> buf) {
  // The upper bound with its top bit set; the value and the lower bound on
  // the same exponent (they are smaller, so no bit is lost).
  const Fp plus_n = Fp{d.mant + d.plus, d.exp}.normalize();
  const Fp minus_n = Fp{d.mant - d.minus, d.exp}.normalize_to(plus_n.e);
  const Fp v_n = Fp{d.mant, d.exp}.normalize_to(plus_n.e);

  const CachedPower& cached = cached_power_for(plus_n.e);
  const Fp c{cached.f, cached.e};
  const Fp plus = plus_n.mul(c);
  const Fp minus = minus_n.mul(c);
  const Fp v = v_n.mul(c);

  // Each product is within one unit of the exact one: widen the interval
  // by that much, then search it for the shortest digits.
  const u64 plus1 = plus.f + 1;
  const u64 minus1 = minus.f - 1;
  const unsigned e = static_cast<unsigned>(-plus.e);
  const u64 one = u64{1} << e;
  const u64 mask = one - 1;

  const auto plus1int = static_cast<u32>(plus1 >> e);
  u64 plus1frac = plus1 & mask;
  const Kappa kappa = max_pow10_no_more_than(plus1int);
  const auto exp = static_cast<i16>(static_cast<i32>(kappa.digits) - cached.k);
  const u64 delta1 = plus1 - minus1;
  const u64 plus1v = plus1 - v.f;

  u8* const out = buf.data();
  usize i = 0;
  if (plus1frac >= delta1) [[likely]] {
    // The remainder after any integral digit is at least the fraction, so
    // no integral digit can stop the search: write them all at once.
    write_all_digits(out + kappa.digits, plus1int);
    i = kappa.digits;
  } else {
    // The integral digits, from the largest power of ten down; each
    // division is by a constant, so it compiles to a multiplication.
    IntegralDigits digits{out, plus1int, plus1frac, delta1, e, 0};
    u32 ten_kappa = 0;
    switch (kappa.digits) {
    case 10:
      if (digits.step<1000000000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 9:
      if (digits.step<100000000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 8:
      if (digits.step<10000000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 7:
      if (digits.step<1000000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 6:
      if (digits.step<100000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 5:
      if (digits.step<10000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 4:
      if (digits.step<1000>(i, ten_kappa)) break;
      [[fallthrough]];
    case 3:
      if (digits.step<100>(i, ten_kappa)) break;
      [[fallthrough]];
    case 2:
      if (digits.step<10>(i, ten_kappa)) break;
      [[fallthrough]];
    default: digits.step<1>(i, ten_kappa); break;
    }
    if (ten_kappa != 0) {
      if (!round_and_weed(out + i - 1, digits.rest, delta1, plus1v, static_cast<u64>(ten_kappa) << e, 1))
        return DECLINED;
      return Digits{i, exp};
    }
  }

  // The fraction, one ×10 per digit, two digits per pass while two more
  // fit the buffer; the threshold scales with it. The error scales too,
  // but is only needed at the end: 10 to the number of fraction digits.
  // (A threshold past the stop may wrap around; it is never used then.)
  u64 threshold = delta1;
  const usize fraction_start = i;
  for (;;) {
    if (buf.len() - i < 2) {
      if (i == buf.len()) return DECLINED;
      plus1frac *= 10;
      threshold *= 10;
      out[i++] = static_cast<u8>('0' + (plus1frac >> e));
      plus1frac &= mask;
      if (plus1frac < threshold) break;
      return DECLINED;
    }
    const u64 first = plus1frac * 10;
    const u64 first_threshold = threshold * 10;
    out[i] = static_cast<u8>('0' + (first >> e));
    const u64 first_rest = first & mask;
    if (first_rest < first_threshold) {
      plus1frac = first_rest;
      threshold = first_threshold;
      i += 1;
      break;
    }
    const u64 second = first_rest * 10;
    threshold = first_threshold * 10;
    out[i + 1] = static_cast<u8>('0' + (second >> e));
    plus1frac = second & mask;
    i += 2;
    if (plus1frac < threshold) break;
  }
  const usize fraction_digits = i - fraction_start;
  u64 ulp = POW10_U64.at[fraction_digits < 20 ? fraction_digits : 19];
  // Only a caller's buffer far beyond MAX_SIG_DIGITS gets here; the error
  // then wraps as a running product would.
  for (usize extra = 19; extra < fraction_digits; ++extra) ulp *= 10;
  if (!round_and_weed(out + i - 1, plus1frac, threshold, plus1v * ulp, one, ulp)) return DECLINED;
  return Digits{i, exp};
}

Option<Digits> format_shortest_opt(const DecodedFloat& d, SliceMut<u8> buf) {
  const Digits digits = format_shortest_or_decline(d, buf);
  if (digits.len == 0) return None;
  return digits;
}

Option<Digits> format_exact_opt(const DecodedFloat& d, SliceMut<u8> buf, i16 limit) {
  if (d.mant == 0) detail::assertion_failed("assertion failed: d.mant > 0");
  if (d.mant >= (u64{1} << 61)) detail::assertion_failed("assertion failed: d.mant < (1 << 61)");
  if (buf.is_empty()) detail::assertion_failed("assertion failed: !buf.is_empty()");

  const Fp v_n = Fp{d.mant, d.exp}.normalize();
  const CachedPower& cached = cached_power_for(v_n.e);
  const Fp v = v_n.mul(Fp{cached.f, cached.e});
  const unsigned e = static_cast<unsigned>(-v.e);
  const u64 one = u64{1} << e;
  const u64 mask = one - 1;

  const auto vint = static_cast<u32>(v.f >> e);
  u64 vfrac = v.f & mask;
  const Kappa kappa = max_pow10_no_more_than(vint);

  // A fraction of exactly zero leaves the digits below the integral part
  // to the error alone: they could be zeros or nines.
  if (vfrac == 0 && (buf.len() >= 11 || kappa.digits < buf.len())) return None;

  // The product is within one unit of the exact scaled value.
  u64 err = 1;
  const auto exp = static_cast<i16>(static_cast<i32>(kappa.digits) - cached.k);

  if (exp <= limit) {
    // No digit: the whole value against half of 10^exp. (Below the limit's
    // place the value rounds to zero whatever this says; the caller sees
    // the exponent.)
    const u128 unit = static_cast<u128>(kappa.top_power) * 10 << e;
    return possibly_round(buf, 0, exp, limit, v.f, unit, err);
  }

  const usize len = static_cast<usize>(exp - limit) < buf.len() ? static_cast<usize>(exp - limit) : buf.len();
  u8* const out = buf.data();
  usize i = 0;
  u32 remainder = vint;
  u32 ten_kappa = kappa.top_power;
  for (;;) {
    const u32 q = remainder / ten_kappa;
    remainder %= ten_kappa;
    out[i++] = static_cast<u8>('0' + q);
    if (i == len) {
      const u64 r = (static_cast<u64>(remainder) << e) + vfrac;
      return possibly_round(SliceMut<u8>(out, buf.len()), len, exp, limit, r, static_cast<u64>(ten_kappa) << e, err);
    }
    if (ten_kappa == 1) break;
    ten_kappa /= 10;
  }

  for (;;) {
    // The error grows ×10 per digit; at half a unit the next digit is
    // no longer known.
    if ((err >> (e - 1)) != 0) return None;
    vfrac *= 10;
    err *= 10;
    out[i++] = static_cast<u8>('0' + (vfrac >> e));
    vfrac &= mask;
    if (i == len) return possibly_round(SliceMut<u8>(out, buf.len()), len, exp, limit, vfrac, one, err);
  }
}

} // namespace vesk::core::num::flt2dec::grisu

// Dragon: shortest and exact digits on big integers, exact for every value.
//
// The value is the ratio mant / scale of two big integers, scaled by powers
// of two and ten so that it lies in [1, 10); each digit is the integral
// part of that ratio (found by subtracting 8, 4, 2 and 1 times the scale),
// and the remainder times ten gives the next.

#include "core/src/num/bignum.h"
#include "core/src/num/flt2dec/strategy.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::num::flt2dec::dragon {

namespace {

using bignum::Big64x20;

constexpr u64 POW10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// 5^n as little-endian 64-bit digits, computed during compilation.
template <usize Digits> struct Pow5Digits { u64 digits[Digits]; };
// The digits of 5^n in a wide enough array, and how many are in use.
struct WidePow5 {
  u64 digits[12];
  usize used;
};
constexpr WidePow5 wide_pow5(usize n) {
  WidePow5 out{};
  out.digits[0] = 1;
  for (usize step = 0; step < n; ++step) {
    u64 carry = 0;
    for (u64& digit : out.digits) {
      const u128 t = static_cast<u128>(digit) * 5 + carry;
      digit = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
  }
  out.used = 12;
  while (out.used > 0 && out.digits[out.used - 1] == 0) --out.used;
  return out;
}
template <usize Digits> constexpr Pow5Digits<Digits> pow5_digits(usize n) {
  const WidePow5 wide = wide_pow5(n);
  Pow5Digits<Digits> out{};
  for (usize i = 0; i < Digits; ++i) out.digits[i] = wide.digits[i];
  return out;
}
static_assert(wide_pow5(16).used == 1 && wide_pow5(32).used == 2 && wide_pow5(64).used == 3 &&
              wide_pow5(128).used == 5 && wide_pow5(256).used == 10);
constexpr auto POW5TO16 = pow5_digits<1>(16);
constexpr auto POW5TO32 = pow5_digits<2>(32);
constexpr auto POW5TO64 = pow5_digits<3>(64);
constexpr auto POW5TO128 = pow5_digits<5>(128);
constexpr auto POW5TO256 = pow5_digits<10>(256);

template <usize N> Slice<u64> digits_of(const Pow5Digits<N>& p) { return Slice<u64>(p.digits, N); }

// x * 10^n for n < 512.
Big64x20& mul_pow10(Big64x20& x, usize n) {
  if (n < 8) return x.mul_small(POW10[n]);
  // 5^n through the bits of n, then 2^n.
  if ((n & 7) != 0) x.mul_small(POW10[n & 7] >> (n & 7));
  if ((n & 8) != 0) x.mul_small(390625);
  if ((n & 16) != 0) x.mul_digits(digits_of(POW5TO16));
  if ((n & 32) != 0) x.mul_digits(digits_of(POW5TO32));
  if ((n & 64) != 0) x.mul_digits(digits_of(POW5TO64));
  if ((n & 128) != 0) x.mul_digits(digits_of(POW5TO128));
  if ((n & 256) != 0) x.mul_digits(digits_of(POW5TO256));
  return x.mul_pow2(n);
}

// An estimate of k with 10^(k-1) <= mant * 2^exp < 10^k from the bit length
// of mant: exact or one too small. 1292913986 / 2^32 is just below
// log10(2).
i16 estimate_scaling_factor(u64 mant, i16 exp) {
  const i64 nbits = 64 - __builtin_clzll(mant);
  return static_cast<i16>(((nbits + exp) * 1292913986) >> 32);
}

// The digit mant / scale (below 10); leaves the remainder in mant.
u8 extract_digit(Big64x20& mant, const Big64x20& scale, const Big64x20& scale2, const Big64x20& scale4,
                 const Big64x20& scale8) {
  u8 digit = 0;
  if (mant >= scale8) {
    mant.sub(scale8);
    digit += 8;
  }
  if (mant >= scale4) {
    mant.sub(scale4);
    digit += 4;
  }
  if (mant >= scale2) {
    mant.sub(scale2);
    digit += 2;
  }
  if (mant >= scale) {
    mant.sub(scale);
    digit += 1;
  }
  return digit;
}

// The sign of (a + b) - c, without copying a whole big integer for the sum
// once per digit: only the digits in use are added.
int compare_sum(const Big64x20& a, const Big64x20& b, const Big64x20& c) {
  const usize used = a.size > b.size ? a.size : b.size;
  u64 sum[Big64x20::CAPACITY + 1];
  bool carry = false;
  for (usize i = 0; i < used; ++i) {
    u64 digit;
    const bool c1 = __builtin_add_overflow(a.base[i], b.base[i], &digit);
    const bool c2 = __builtin_add_overflow(digit, u64{carry}, &digit);
    sum[i] = digit;
    carry = c1 || c2;
  }
  usize len = used;
  if (carry) sum[len++] = 1;
  for (usize i = len > c.size ? len : c.size; i > 0; --i) {
    const u64 left = i - 1 < len ? sum[i - 1] : 0;
    const u64 right = i - 1 < c.size ? c.base[i - 1] : 0;
    if (left != right) return left < right ? -1 : 1;
  }
  return 0;
}

} // namespace

Digits format_shortest(const DecodedFloat& d, SliceMut<u8> buf) {
  detail::check_shortest_requirements(d, buf.len());

  i16 k = estimate_scaling_factor(d.mant + d.plus - 1, d.exp);
  Big64x20 mant = Big64x20::from_u64(d.mant);
  Big64x20 minus = Big64x20::from_u64(d.minus);
  Big64x20 plus = Big64x20::from_u64(d.plus);
  Big64x20 scale = Big64x20::from_u64(1);
  if (d.exp < 0) {
    scale.mul_pow2(static_cast<usize>(-d.exp));
  } else {
    mant.mul_pow2(static_cast<usize>(d.exp));
    minus.mul_pow2(static_cast<usize>(d.exp));
    plus.mul_pow2(static_cast<usize>(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, static_cast<usize>(k));
  } else {
    mul_pow10(mant, static_cast<usize>(-k));
    mul_pow10(minus, static_cast<usize>(-k));
    mul_pow10(plus, static_cast<usize>(-k));
  }

  // Fix the estimate against the upper end of the interval, so that a
  // value whose shortest form is 10^k gets its exponent.
  {
    Big64x20 upper = mant;
    upper.add(plus);
    if (d.inclusive ? upper >= scale : upper > scale) {
      ++k;
    } else {
      mant.mul_small(10);
      minus.mul_small(10);
      plus.mul_small(10);
    }
  }

  Big64x20 scale2 = scale;
  scale2.mul_pow2(1);
  Big64x20 scale4 = scale;
  scale4.mul_pow2(2);
  Big64x20 scale8 = scale;
  scale8.mul_pow2(3);

  u8* const out = buf.data();
  usize i = 0;
  bool down;
  bool up;
  for (;;) {
    out[i++] = static_cast<u8>('0' + extract_digit(mant, scale, scale2, scale4, scale8));
    // down: the digits so far are within the lower end; up: one more unit
    // in the last place is within the upper end.
    down = d.inclusive ? mant <= minus : mant < minus;
    const int upper = compare_sum(mant, plus, scale);
    up = d.inclusive ? upper >= 0 : upper > 0;
    if (down || up) break;
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  // Both candidates qualify: the closer one, and the upper one on a tie.
  if (up) {
    bool round = !down;
    if (!round) {
      Big64x20 twice = mant;
      twice.mul_pow2(1);
      round = twice >= scale;
    }
    if (round) {
      const Option<u8> carry = round_up(SliceMut<u8>(out, i));
      if (carry.is_some()) {
        ++k;
        if (i < buf.len()) out[i++] = *carry;
      }
    }
  }
  return Digits{i, k};
}

Digits format_exact(const DecodedFloat& d, SliceMut<u8> buf, i16 limit) {
  if (d.mant == 0) detail::assertion_failed("assertion failed: d.mant > 0");
  if (buf.is_empty()) detail::assertion_failed("assertion failed: !buf.is_empty()");

  i16 k = estimate_scaling_factor(d.mant, d.exp);
  Big64x20 mant = Big64x20::from_u64(d.mant);
  Big64x20 scale = Big64x20::from_u64(1);
  if (d.exp < 0)
    scale.mul_pow2(static_cast<usize>(-d.exp));
  else
    mant.mul_pow2(static_cast<usize>(d.exp));
  if (k >= 0)
    mul_pow10(scale, static_cast<usize>(k));
  else
    mul_pow10(mant, static_cast<usize>(-k));

  // Fix the estimate: a value within half a unit of the budget's last
  // place below 10^k rounds up to it, so it already has the larger
  // exponent (its first digit is then 0 until the rounding carries in).
  {
    Big64x20 half_unit = scale;
    usize rest = buf.len();
    while (rest > 9) {
      half_unit.div_rem_small(POW10[9]);
      rest -= 9;
    }
    half_unit.div_rem_small(POW10[rest] * 2);
    half_unit.add(mant);
    if (half_unit >= scale)
      ++k;
    else
      mant.mul_small(10);
  }

  u8* const out = buf.data();
  usize len = 0;
  if (k > limit) {
    const usize wanted = static_cast<usize>(k - limit);
    len = wanted < buf.len() ? wanted : buf.len();
  }

  if (len > 0) {
    Big64x20 scale2 = scale;
    scale2.mul_pow2(1);
    Big64x20 scale4 = scale;
    scale4.mul_pow2(2);
    Big64x20 scale8 = scale;
    scale8.mul_pow2(3);
    for (usize i = 0; i < len; ++i) {
      if (mant.is_zero()) {
        // Exact: the rest are zeros and nothing rounds.
        for (usize j = i; j < len; ++j) out[j] = '0';
        return Digits{len, k};
      }
      out[i] = static_cast<u8>('0' + extract_digit(mant, scale, scale2, scale4, scale8));
      mant.mul_small(10);
    }
  }

  // The remainder against half a unit: above rounds up; a tie rounds to
  // even, where no digit at all counts as even.
  Big64x20 half = scale;
  half.mul_small(5);
  const auto order = mant <=> half;
  const bool round = order > 0 || (order == 0 && len > 0 && ((out[len - 1] - '0') & 1) != 0);
  if (round) {
    const Option<u8> carry = round_up(SliceMut<u8>(out, len));
    if (carry.is_some()) {
      ++k;
      if (k > limit && len < buf.len()) out[len++] = *carry;
    }
  }
  return Digits{len, k};
}

} // namespace vesk::core::num::flt2dec::dragon

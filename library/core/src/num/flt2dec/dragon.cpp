// Dragon: shortest and exact digits on big integers, exact for every value.
//
// The value is the ratio mant / scale of two big integers, scaled by powers
// of two and ten so that it lies in [1, 10); each digit is the integral
// part of that ratio (found from a quotient of the top bits, corrected by
// at most one), and the remainder times ten gives the next.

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

// x * 5^n for n < 512, through the bits of n: 5^(n mod 8), 5^8, 5^16 ...
// 5^256.
Big64x20& mul_pow5(Big64x20& x, usize n) {
  if ((n & 7) != 0) x.mul_small(POW10[n & 7] >> (n & 7));
  if ((n & 8) != 0) x.mul_small(390625);
  if ((n & 16) != 0) x.mul_digits(digits_of(POW5TO16));
  if ((n & 32) != 0) x.mul_digits(digits_of(POW5TO32));
  if ((n & 64) != 0) x.mul_digits(digits_of(POW5TO64));
  if ((n & 128) != 0) x.mul_digits(digits_of(POW5TO128));
  if ((n & 256) != 0) x.mul_digits(digits_of(POW5TO256));
  return x;
}

// x * 10^n for n < 512.
Big64x20& mul_pow10(Big64x20& x, usize n) {
  if (n < 8) return x.mul_small(POW10[n]);
  return mul_pow5(x, n).mul_pow2(n);
}

// An estimate of k with 10^(k-1) <= mant * 2^exp < 10^k from the bit length
// of mant: exact or one too small. 1292913986 / 2^32 is just below
// log10(2).
i16 estimate_scaling_factor(u64 mant, i16 exp) {
  const i64 nbits = 64 - __builtin_clzll(mant);
  return static_cast<i16>(((nbits + exp) * 1292913986) >> 32);
}

// The digit loops work on the digits [0, width) of numbers whose digits
// above their size are zero, with one width for all of them: every number
// of a loop stays below ten times the scale, so the width is the scale's
// digits plus one, and a pass over it needs no size bookkeeping.

// The sign of a - b.
int compare(const u64* a, const u64* b, usize width) {
  for (usize i = width; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The sign of (a + b) - c, from the top digit down without forming the sum.
// With the difference d of the digits seen so far, the digits below add
// more than -1 and less than 2 units of the last one seen, so d >= 2 or
// d <= -2 decides; almost always at the top digit.
int compare_sum(const u64* a, const u64* b, const u64* c, usize width) {
  i128 d = 0;
  for (usize i = width; i-- > 0;) {
    d = d * (static_cast<i128>(1) << 64) + a[i] + b[i] - static_cast<i128>(c[i]);
    if (d >= 2) return 1;
    if (d <= -2) return -1;
  }
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// a -= b (a >= b).
void sub_in_place(u64* a, const u64* b, usize width) {
  bool borrow = false;
  for (usize i = 0; i < width; ++i) {
    u64 difference;
    const bool b1 = __builtin_sub_overflow(a[i], b[i], &difference);
    const bool b2 = __builtin_sub_overflow(difference, u64{borrow}, &difference);
    a[i] = difference;
    borrow = b1 || b2;
  }
}

// x * factor + carry, the low digit returned and the high one in carry.
// Spelled with 64-bit halves: a 128-bit sum makes g++ pass the carry
// through the stack.
inline u64 mul_add(u64 x, u64 factor, u64& carry) {
  const u128 product = static_cast<u128>(x) * factor;
  const u64 low = static_cast<u64>(product) + carry;
  carry = static_cast<u64>(product >> 64) + (low < carry ? 1 : 0);
  return low;
}

// a *= 10 and b *= 10 in one pass (no carry leaves the width).
void mul10_pair(u64* a, u64* b, usize width) {
  u64 carry_a = 0;
  u64 carry_b = 0;
  for (usize i = 0; i < width; ++i) {
    a[i] = mul_add(a[i], 10, carry_a);
    b[i] = mul_add(b[i], 10, carry_b);
  }
}

void mul10(u64* a, usize width) {
  u64 carry = 0;
  for (usize i = 0; i < width; ++i) a[i] = mul_add(a[i], 10, carry);
}

// Finds the digit mant / scale (mant below ten times the scale) from the
// top bits of both, instead of subtracting 8, 4, 2 and 1 times the scale:
// the digits are the same, with one multiply-subtract pass and at most one
// correction per digit.
//
// With p the bit position 60 below the scale's top bit, s = scale >> p has
// 60 bits and m = mant >> p at most 64. q = m / (s + 1) is never above the
// digit (the scale is below (s + 1) * 2^p), and mant / scale is below
// (m + 1) / s <= (q + 1) * (1 + 1/s) < q + 2, so the digit is q or q + 1.
// A scale of 60 bits or fewer has p = 0 and divides exactly. A scale that
// is a power of two, 2^t (every value below 1 has one), needs no division
// at all: the digit is the bits of mant from t up, and the remainder the
// bits below.
//
// The same top bits decide the loop's comparisons: numbers below ten times
// the scale are below 2^(p + 64), and what their bits below p add is less
// than one unit of 2^p each.
class DigitDivisor {
public:
  DigitDivisor(const Big64x20& scale, usize width) : scale_(scale.base), width_(width) {
    const usize bits = scale.bit_length();
    const usize position = bits > 60 ? bits - 60 : 0;
    limb_ = position / 64;
    shift_ = static_cast<unsigned>(position % 64);
    scale_top_ = top_bits(scale.base);
    divisor_ = scale_top_ + (position > 0 ? 1 : 0);
    // A power of two when nothing but the top bit is set.
    const usize top = bits - 1;
    power_of_two_ = (scale.base[top / 64] & ~(u64{1} << (top % 64))) == 0;
    for (usize i = 0; i < top / 64 && power_of_two_; ++i) power_of_two_ = scale.base[i] == 0;
    two_limb_ = top / 64;
    two_shift_ = static_cast<unsigned>(top % 64);
  }

  // The digit; mant becomes the remainder.
  u8 extract(u64* mant) const {
    if (power_of_two_) {
      // mant is below 2^(t + 4): the digit's bits end in the next digit at
      // the latest, and nothing is set above them.
      const usize limb = two_limb_;
      const unsigned shift = two_shift_;
      const u64 q = (mant[limb] >> shift) | ((mant[limb + 1] << 1) << (63 - shift));
      mant[limb] &= (u64{1} << shift) - 1;
      mant[limb + 1] = 0;
      return static_cast<u8>(q);
    }
    // (Locals: the stores through mant could otherwise alias the members.)
    const u64* const scale = scale_;
    const usize width = width_;
    u64 q = top_bits(mant) / divisor_;
    // mant -= q * scale.
    u64 carry = 0;
    for (usize i = 0; i < width; ++i) {
      const u64 low = mul_add(q, scale[i], carry);
      carry += mant[i] < low ? 1 : 0;
      mant[i] -= low;
    }
    if (dragon::compare(mant, scale, width) >= 0) [[unlikely]] {
      sub_in_place(mant, scale, width);
      ++q;
    }
    return static_cast<u8>(q);
  }

  // The sign of a - b: a difference of the top bits of at least one unit
  // decides (the rest of each is below one unit), else all digits do.
  int compare(const u64* a, const u64* b) const {
    const u64 a_top = top_bits(a);
    const u64 b_top = top_bits(b);
    if (a_top != b_top) return a_top < b_top ? -1 : 1;
    return dragon::compare(a, b, width_);
  }

  // The sign of (a + b) - scale: the rest of the three adds more than -1
  // and less than 2 units, so a difference of the top bits of at least one
  // unit, or of at most minus two, decides.
  int compare_sum_to_scale(const u64* a, const u64* b) const {
    const u128 sum = static_cast<u128>(top_bits(a)) + top_bits(b);
    if (sum > scale_top_) return 1;
    if (sum + 2 <= scale_top_) return -1;
    return compare_sum(a, b, scale_, width_);
  }

private:
  // The 64 bits of x from bit position (limb_, shift_) up: all of them,
  // since x is below 2^(position + 64).
  u64 top_bits(const u64* x) const {
    // Two shifts, so that a shift of 0 takes nothing from the next digit.
    return (x[limb_] >> shift_) | ((x[limb_ + 1] << 1) << (63 - shift_));
  }

  const u64* scale_;
  usize width_;
  usize limb_;
  unsigned shift_;
  u64 scale_top_;
  u64 divisor_;
  bool power_of_two_;
  usize two_limb_;
  unsigned two_shift_;
};

// The width for numbers below ten times `scale`: its digits and one more.
usize loop_width(const Big64x20& scale) {
  const usize width = (scale.bit_length() + 63) / 64 + 1;
  // The top digit read by DigitDivisor::top_bits is in range too.
  if (width >= Big64x20::CAPACITY) panicking::panic_bounds_check(width, Big64x20::CAPACITY, panic::Location::caller());
  return width;
}

} // namespace

Digits format_shortest(const DecodedFloat& d, SliceMut<u8> buf) {
  detail::check_shortest_requirements(d, buf.len());

  i16 k = estimate_scaling_factor(d.mant + d.plus - 1, d.exp);
  // With the usual decoding minus equals plus; the loop then carries one
  // number for both.
  const bool same_ends = d.minus == d.plus;
  // The value is mant / scale with mant = d.mant * 2^exp * 10^-k and scale
  // = 1, multiplied through until both are integers; minus and plus go
  // with mant. Every test of the digit loop compares sums of these
  // numbers, so a power of two common to all four changes no digit: it is
  // left out, which for magnitudes far from 1 makes the numbers a third
  // shorter (10^k is 5^k * 2^k, and the binary exponent supplies most of
  // the twos). The power of five is built once and multiplied by each of
  // the three, rather than each multiplied by it.
  const auto positive = [](i32 x) { return static_cast<usize>(x > 0 ? x : 0); };
  const usize twos_up = positive(d.exp) + positive(-k);
  const usize twos_down = positive(-d.exp) + positive(k);
  const usize common = twos_up < twos_down ? twos_up : twos_down;
  Big64x20 scale = Big64x20::from_u64(1);
  mul_pow5(scale, positive(k));
  scale.mul_pow2(twos_down - common);
  Big64x20 power = Big64x20::from_u64(1);
  mul_pow5(power, positive(-k));
  Big64x20 mant = power;
  mant.mul_small(d.mant).mul_pow2(twos_up - common);
  Big64x20 plus = power;
  plus.mul_small(d.plus).mul_pow2(twos_up - common);
  Big64x20 minus;
  if (!same_ends) {
    minus = power;
    minus.mul_small(d.minus).mul_pow2(twos_up - common);
  }

  const usize width = loop_width(scale);
  u64* const m = mant.base;
  u64* const p = plus.base;
  const u64* const s = scale.base;
  u64* const lower = same_ends ? p : minus.base;

  // Fix the estimate against the upper end of the interval, so that a
  // value whose shortest form is 10^k gets its exponent.
  {
    const int upper = compare_sum(m, p, s, width);
    if (d.inclusive ? upper >= 0 : upper > 0) {
      ++k;
    } else {
      mul10_pair(m, p, width);
      if (!same_ends) mul10(minus.base, width);
    }
  }

  const DigitDivisor divisor(scale, width);
  u8* const out = buf.data();
  usize i = 0;
  bool down;
  bool up;
  for (;;) {
    out[i++] = static_cast<u8>('0' + divisor.extract(m));
    // down: the digits so far are within the lower end; up: one more unit
    // in the last place is within the upper end.
    const int lower_order = divisor.compare(m, lower);
    down = d.inclusive ? lower_order <= 0 : lower_order < 0;
    const int upper = divisor.compare_sum_to_scale(m, p);
    up = d.inclusive ? upper >= 0 : upper > 0;
    if (down || up) break;
    mul10_pair(m, p, width);
    if (!same_ends) mul10(minus.base, width);
  }

  // Both candidates qualify: the closer one, and the upper one on a tie.
  if (up && (!down || divisor.compare_sum_to_scale(m, m) >= 0)) {
    const Option<u8> carry = round_up(SliceMut<u8>(out, i));
    if (carry.is_some()) {
      ++k;
      if (i < buf.len()) out[i++] = *carry;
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
    // mant stays below ten times the scale, so it fits the loop's width.
    const usize width = loop_width(scale);
    mant.size = width;
    const DigitDivisor divisor(scale, width);
    for (usize i = 0; i < len; ++i) {
      if (mant.is_zero()) {
        // Exact: the rest are zeros and nothing rounds.
        for (usize j = i; j < len; ++j) out[j] = '0';
        return Digits{len, k};
      }
      out[i] = static_cast<u8>('0' + divisor.extract(mant.base));
      mul10(mant.base, width);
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

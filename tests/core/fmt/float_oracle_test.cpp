// Float formatting against outside oracles: the shortest digits against
// ::std::to_chars (shortest round trip), fixed and exponential precisions
// against glibc's printf (exactly rounded), on random bit patterns and on
// random decimals of 1 to 17 digits; binary16, which neither oracle knows,
// is checked exhaustively against an exact reference on 128-bit integers
// (shortest) and through its exact widening to binary64 (precisions).
//
// Each generator is also checked on its own: Grisu where it answers, and
// Dragon always, so that the rarely taken exact path meets the oracle on
// every sample too.

#include "core/src/fmt/float.h"

#include "core/src/fmt/format_args.h"
#include "core/src/num/flt2dec/flt2dec.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace vesk;
using vesk::testing::format;
namespace flt2dec = vesk::core::num::flt2dec;

// 0.digits * 10^exp, digits without leading or trailing zeros.
struct Sci {
  ::std::string digits;
  int exp;
  bool operator==(const Sci&) const = default;
};

::std::ostream& operator<<(::std::ostream& out, const Sci& s) { return out << "0." << s.digits << "e" << s.exp; }

// "d.ddde<x>" (ours, or to_chars with its "e+05") to Sci.
Sci parse_scientific(const ::std::string& text) {
  const usize e = text.find_first_of("eE");
  Sci out{"", 0};
  for (usize i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') out.digits += text[i];
  out.exp = ::std::atoi(text.c_str() + e + 1) + 1;
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

template <class T> Sci to_chars_shortest(T value) {
  char buf[64];
  const auto result = ::std::to_chars(buf, buf + sizeof buf, value, ::std::chars_format::scientific);
  return parse_scientific(::std::string(buf, result.ptr));
}

// The exact decimal expansion of a binary64 (glibc prints every digit).
Sci exact_expansion(f64 value) {
  static char buf[1200];
  ::std::snprintf(buf, sizeof buf, "%.1100e", ::std::fabs(value));
  return parse_scientific(buf);
}

// Whether `ours` and `theirs` are the two shortest candidates around an
// exact tie and `ours` is the upper one: the rule for ties is to round up,
// where to_chars rounds to even.
bool is_tie_rounded_up(f64 value, const Sci& ours, const Sci& theirs) {
  if (ours.exp != theirs.exp && ours.exp != theirs.exp + 1) return false;
  const Sci exact = exact_expansion(value);
  // The exact value has exactly one digit more than the shorter candidate
  // and that digit is 5.
  const usize n = theirs.digits.size();
  if (exact.exp != theirs.exp || exact.digits.size() != n + 1 || exact.digits.back() != '5') return false;
  // Ours is the truncation plus one unit in the last place.
  u8 up[32];
  ::std::memcpy(up, exact.digits.data(), n);
  const Option<u8> carry = flt2dec::round_up(SliceMut<u8>(up, n));
  ::std::string expected(reinterpret_cast<char*>(up), n);
  int exp = exact.exp;
  if (carry.is_some()) ++exp;
  while (expected.size() > 1 && expected.back() == '0') expected.pop_back();
  return Sci{expected, exp} == ours;
}

template <class T> flt2dec::Decoded decode(T value) { return flt2dec::decode(value); }

Sci digits_of(const u8* buf, flt2dec::Digits d) {
  return Sci{::std::string(reinterpret_cast<const char*>(buf), d.len), d.exp};
}

template <class T> T parse_back(const ::std::string& text);
template <> f64 parse_back<f64>(const ::std::string& text) { return ::std::strtod(text.c_str(), nullptr); }
template <> f32 parse_back<f32>(const ::std::string& text) { return ::std::strtof(text.c_str(), nullptr); }

// Failures are reported for the first few values only.
struct Budget {
  int left = 20;
  bool spend() { return left-- > 0; }
};

template <class T> void check_shortest(T value, Budget& budget, int& ties) {
  const Sci oracle = to_chars_shortest(value);
  const Sci ours = parse_scientific(format(format_args<"{:e}">(value)));
  if (!(ours == oracle)) {
    if (is_tie_rounded_up(static_cast<f64>(value), ours, oracle)) {
      ++ties;
    } else if (budget.spend()) {
      ADD_FAILURE() << "shortest of " << static_cast<f64>(value) << ": " << ours << " vs to_chars " << oracle;
    }
  }

  // Each generator on its own agrees with the combination.
  const flt2dec::Decoded d = decode(value);
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  const flt2dec::Digits dragon = flt2dec::dragon::format_shortest(d.category.decoded, SliceMut<u8>(buf));
  if (!(digits_of(buf, dragon) == ours) && budget.spend())
    ADD_FAILURE() << "Dragon shortest of " << static_cast<f64>(value) << ": " << digits_of(buf, dragon);
  const Option<flt2dec::Digits> grisu = flt2dec::grisu::format_shortest_opt(d.category.decoded, SliceMut<u8>(buf));
  if (grisu.is_some() && !(digits_of(buf, *grisu) == ours) && budget.spend())
    ADD_FAILURE() << "Grisu shortest of " << static_cast<f64>(value) << ": " << digits_of(buf, *grisu);

  // The fixed forms read back as the value and carry the same digits.
  for (const ::std::string& text : {format(format_args<"{}">(value)), format(format_args<"{:?}">(value))}) {
    if (parse_back<T>(text) != value && budget.spend()) ADD_FAILURE() << text << " does not read back";
  }
}

// glibc's "%.*e" exponent ("e+05", "e-300") in our form ("e5", "e-300").
::std::string ours_exponent_form(const ::std::string& text) {
  const usize e = text.find('e');
  return text.substr(0, e + 1) + ::std::to_string(::std::atoi(text.c_str() + e + 1));
}

void check_exact(f64 widened, const ::std::string& fixed, const ::std::string& exponential, usize precision,
                 Budget& budget) {
  static char buf[70000];
  ::std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(precision), widened);
  if (fixed != buf && budget.spend())
    ADD_FAILURE() << "{:." << precision << "} of " << widened << ": " << fixed << " vs printf " << buf;
  ::std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(precision), widened);
  const ::std::string expected = ours_exponent_form(buf);
  if (exponential != expected && budget.spend())
    ADD_FAILURE() << "{:." << precision << "e} of " << widened << ": " << exponential << " vs printf " << expected;
}

// Each exact generator on its own (Dragon always, the 128-bit path and
// Grisu where they answer) against the exponential oracle.
template <class T> void check_exact_generators(T value, usize precision, Budget& budget) {
  const flt2dec::Decoded d = decode(value);
  static u8 buf[flt2dec::MAX_EXACT_BUF_LEN];
  const usize maxlen = flt2dec::estimate_max_buf_len(d.category.decoded.exp);
  const usize len = precision + 1 < maxlen ? precision + 1 : maxlen;
  static char text[1200];
  ::std::snprintf(text, sizeof text, "%.*e", static_cast<int>(precision), ::std::fabs(static_cast<f64>(value)));
  const Sci expected = parse_scientific(text);
  auto check = [&](const char* name, flt2dec::Digits digits) {
    Sci ours = digits_of(buf, digits);
    while (ours.digits.size() > 1 && ours.digits.back() == '0') ours.digits.pop_back();
    if (!(ours == expected) && budget.spend())
      ADD_FAILURE() << name << " exact of " << static_cast<f64>(value) << " to " << len << " digits: " << ours << " vs "
                    << expected;
  };
  const SliceMut<u8> digits(buf, len);
  const auto no_limit = static_cast<i16>(-0x8000);
  check("Dragon", flt2dec::dragon::format_exact(d.category.decoded, digits, no_limit));
  const Option<flt2dec::Digits> small = flt2dec::small_exact::format_exact_opt(d.category.decoded, digits, no_limit);
  if (small.is_some()) check("128-bit", *small);
  const Option<flt2dec::Digits> grisu = flt2dec::grisu::format_exact_opt(d.category.decoded, digits, no_limit);
  if (grisu.is_some()) check("Grisu", *grisu);

  // With a limit instead (no digit below 10^-precision) against "%.*f":
  // its digits without the leading zeros, or nothing when it prints zero.
  ::std::snprintf(text, sizeof text, "%.*f", static_cast<int>(precision), ::std::fabs(static_cast<f64>(value)));
  const ::std::string fixed = text;
  const usize point = fixed.find('.');
  const ::std::string whole = fixed.substr(0, point);
  ::std::string all = whole + (point == ::std::string::npos ? "" : fixed.substr(point + 1));
  const usize lead = all.find_first_not_of('0');
  Sci limited{"", 0};
  if (lead != ::std::string::npos) {
    limited = Sci{all.substr(lead), static_cast<int>(whole.size()) - static_cast<int>(lead)};
    while (limited.digits.size() > 1 && limited.digits.back() == '0') limited.digits.pop_back();
  }
  const auto limit = static_cast<i16>(-static_cast<int>(precision));
  const SliceMut<u8> wide(buf, maxlen);
  auto check_limited = [&](const char* name, flt2dec::Digits got) {
    Sci ours{"", 0};
    if (got.exp > limit) {
      ours = digits_of(buf, got);
      while (ours.digits.size() > 1 && ours.digits.back() == '0') ours.digits.pop_back();
    }
    if (!(ours == limited) && budget.spend())
      ADD_FAILURE() << name << " exact of " << static_cast<f64>(value) << " above 10^" << limit << ": " << ours
                    << " vs " << limited;
  };
  check_limited("Dragon", flt2dec::dragon::format_exact(d.category.decoded, wide, limit));
  const Option<flt2dec::Digits> small_limited = flt2dec::small_exact::format_exact_opt(d.category.decoded, wide, limit);
  if (small_limited.is_some()) check_limited("128-bit", *small_limited);
  const Option<flt2dec::Digits> grisu_limited = flt2dec::grisu::format_exact_opt(d.category.decoded, wide, limit);
  if (grisu_limited.is_some()) check_limited("Grisu", *grisu_limited);
}

usize random_precision(::std::mt19937_64& rng) {
  // Mostly short precisions, where rounding decides most digits; now and
  // then one long enough to reach every digit of the value.
  const u64 pick = rng() % 100;
  if (pick < 85) return rng() % 20;
  if (pick < 98) return rng() % 60;
  return rng() % 1100;
}

template <class T, class Bits> void run_random_bit_patterns(int count, u64 seed) {
  ::std::mt19937_64 rng(seed);
  Budget budget;
  int ties = 0;
  int finite = 0;
  for (int i = 0; i < count; ++i) {
    const auto bits = static_cast<Bits>(rng());
    const T value = __builtin_bit_cast(T, bits);
    if (!::std::isfinite(value)) continue;
    ++finite;
    if (value != 0) check_shortest(value, budget, ties);
    const usize p = random_precision(rng);
    check_exact(static_cast<f64>(value), format(format_args<"{:.*}">(p, value)),
                format(format_args<"{:.*e}">(p, value)), p, budget);
    if (value != 0 && p < 40) check_exact_generators(value, p, budget);
  }
  EXPECT_GT(finite, count * 9 / 10);
  // Ties of the shortest digits (binary exponent -2, an odd significand)
  // were each checked above to be exact and rounded up.
  ::std::printf("%d of %d values were shortest-digit ties\n", ties, finite);
}

TEST(FloatOracle, F64RandomBitPatterns) { run_random_bit_patterns<f64, u64>(200000, 0x5eed64); }

TEST(FloatOracle, F32RandomBitPatterns) { run_random_bit_patterns<f32, u32>(200000, 0x5eed32); }

// Values read from decimals of 1 to 17 significant digits: the shortest
// digits are then often the ones written, which tests the generators'
// stopping rule and Grisu's weeding on short outputs.
TEST(FloatOracle, F64ShortDecimals) {
  ::std::mt19937_64 rng(0xdec1);
  Budget budget;
  int ties = 0;
  for (int i = 0; i < 100000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 17);
    ::std::string text;
    for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
    // Half of them near 1, where the fixed forms are short.
    const int exp = (rng() & 1) != 0 ? static_cast<int>(rng() % 600) - 300 : static_cast<int>(rng() % 40) - 20;
    text += "e" + ::std::to_string(exp);
    const f64 value = ::std::strtod(text.c_str(), nullptr);
    if (!::std::isfinite(value) || value == 0) continue;
    check_shortest(value, budget, ties);
    const usize p = random_precision(rng);
    check_exact(value, format(format_args<"{:.*}">(p, value)), format(format_args<"{:.*e}">(p, value)), p, budget);
    if (p < 40) check_exact_generators(value, p, budget);
  }
  ::std::printf("%d shortest-digit ties, each rounded up\n", ties);
}

// Powers of two, whose lower neighbour is twice as close as the upper one:
// the one case where the two ends of the interval differ, so the digit
// loops carry them apart (random bit patterns almost never hit it). And
// integers whose digits run out early, where Dragon's remainder becomes
// exactly zero.
TEST(FloatOracle, F64PowersOfTwoAndExactIntegers) {
  Budget budget;
  int ties = 0;
  for (int e = -1074; e <= 1023; ++e) {
    const f64 value = ::std::ldexp(1.0, e);
    check_shortest(value, budget, ties);
    check_exact_generators(value, 20, budget);
    check_exact_generators(value, 800, budget);
  }
  f64 power = 1;
  for (int j = 0; j <= 22; ++j, power *= 10) {
    for (int d = 1; d <= 9; ++d) {
      check_shortest(d * power, budget, ties);
      check_exact_generators(d * power, 30, budget);
    }
  }
  for (const f64 integer : {0x1p60, 0x1p60 + 0x1p8, 9007199254740993.0 * 0x1p30, 18446744073709549568.0}) {
    check_shortest(integer, budget, ties);
    check_exact_generators(integer, 40, budget);
  }
}

// Every binary16 value, against an exact reference: values scaled by 2^26
// are integers below 2^43, so every comparison fits 128 bits.
struct F16Exact {
  u128 value;     // value * 2^26
  u128 low, high; // the ends of the rounding interval, * 2^26
  bool inclusive;
};

F16Exact f16_exact(u16 bits) {
  auto scaled = [](u32 b) -> u128 {
    const u32 e = (b >> 10) & 0x1F;
    const u32 f = b & 0x3FF;
    if (e == 0) return static_cast<u128>(f) << 2;   // f * 2^-24 * 2^26
    return static_cast<u128>(f | 0x400) << (e + 1); // (f + 2^10) * 2^(e - 25) * 2^26
  };
  const u32 magnitude = bits & 0x7FFF;
  const u128 v = scaled(magnitude);
  const u128 below = scaled(magnitude - 1);
  // Above the largest finite value the next step is 2^16, as if the format
  // went on: halfway to it rounds to infinity.
  const u128 above = magnitude == 0x7BFF ? static_cast<u128>(1) << 42 : scaled(magnitude + 1);
  return {v, (v + below) / 2, (v + above) / 2, (bits & 1) == 0};
}

u128 pow10_128(int n) {
  u128 out = 1;
  for (int i = 0; i < n; ++i) out *= 10;
  return out;
}

// Sign of D * 10^j * 2^26 - x.
int compare_decimal(u128 d, int j, u128 x) {
  const u128 left = j >= 0 ? (d * pow10_128(j)) << 26 : d << 26;
  const u128 right = j >= 0 ? x : x * pow10_128(-j);
  return left < right ? -1 : left > right ? 1 : 0;
}

Sci f16_shortest_reference(u16 bits) {
  const F16Exact x = f16_exact(bits);
  // k with 10^(k-1) <= value < 10^k.
  int k = -10;
  while (compare_decimal(1, k, x.value) <= 0) ++k;
  for (int n = 1; n <= 6; ++n) {
    const int j = k - n;
    // The n-digit decimals just below and above the value.
    u128 d_low = 0;
    for (int step = n; step-- > 0;) {
      u128 unit = pow10_128(step);
      while (compare_decimal(d_low + unit, j, x.value) <= 0) d_low += unit;
    }
    const u128 d_high = d_low + 1;
    auto inside = [&](u128 d) {
      const int lo = compare_decimal(d, j, x.low);
      const int hi = compare_decimal(d, j, x.high);
      return x.inclusive ? (lo >= 0 && hi <= 0) : (lo > 0 && hi < 0);
    };
    const bool low_ok = inside(d_low) && d_low != 0;
    const bool high_ok = inside(d_high);
    if (!low_ok && !high_ok) continue;
    u128 chosen;
    if (low_ok && high_ok) {
      // Closer one; on a tie the upper. 2v - (low + high) * 10^j compares
      // the distances.
      const int side = compare_decimal(2 * d_low + 1, j, 2 * x.value);
      chosen = side <= 0 ? d_high : d_low;
    } else {
      chosen = low_ok ? d_low : d_high;
    }
    ::std::string digits;
    for (u128 c = chosen; c != 0; c /= 10) digits.insert(digits.begin(), static_cast<char>('0' + c % 10));
    const int exp = j + static_cast<int>(digits.size());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return Sci{digits, exp};
  }
  return Sci{"?", 0};
}

TEST(FloatOracle, F16Exhaustive) {
  Budget budget;
  ::std::mt19937_64 rng(0x16);
  for (u32 bits = 0; bits < 0x10000; ++bits) {
    const f16 value = f16::from_bits(static_cast<u16>(bits));
    if (value.is_nan() || value.is_infinite()) continue;
    const f64 wide = value.to_f64();
    if ((bits & 0x7FFF) != 0) {
      const Sci expected = f16_shortest_reference(static_cast<u16>(bits));
      const Sci ours = parse_scientific(format(format_args<"{:e}">(value)));
      if (!(ours == expected) && budget.spend())
        ADD_FAILURE() << "f16 " << bits << " (" << wide << "): " << ours << " vs " << expected;
      const flt2dec::Decoded d = decode(value);
      u8 buf[flt2dec::MAX_SIG_DIGITS];
      const flt2dec::Digits dragon = flt2dec::dragon::format_shortest(d.category.decoded, SliceMut<u8>(buf));
      if (!(digits_of(buf, dragon) == expected) && budget.spend())
        ADD_FAILURE() << "f16 Dragon " << bits << ": " << digits_of(buf, dragon);
      // The fixed form reads back: the binary64 read of it rounds to the
      // same binary16 (its digits are too few to land on a midpoint).
      const ::std::string fixed = format(format_args<"{}">(value));
      const f64 back = ::std::strtod(fixed.c_str(), nullptr);
      if (::std::fabs(back - wide) * 2 >= ::std::fabs(wide) * 0x1p-10 && (bits & 0x7C00) != 0 && budget.spend())
        ADD_FAILURE() << "f16 " << bits << " Display " << fixed;
    }
    for (int round = 0; round < 3; ++round) {
      const usize p = random_precision(rng);
      check_exact(wide, format(format_args<"{:.*}">(p, value)), format(format_args<"{:.*e}">(p, value)), p, budget);
    }
  }
}

} // namespace

// Decimal text to f16, f32 and f64.
//
// Oracles: glibc's strtod/strtof and libstdc++'s std::from_chars, both
// correctly rounded; and exact decimal expansions printed by glibc's printf
// of the midpoints between neighbouring values, which a correct parser must
// round to the even neighbour (and a nudge either way to that side).
// binary16 has no peer, so every one of its values and midpoints is tried.

#include "core/src/num/dec2flt/dec2flt.h"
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

core::result::Result<f64, ParseFloatError> parse_f64(const ::std::string& text) {
  return core::num::parse_f64_bytes(Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}
core::result::Result<f32, ParseFloatError> parse_f32(const ::std::string& text) {
  return core::num::parse_f32_bytes(Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}
core::result::Result<f16, ParseFloatError> parse_f16(const ::std::string& text) {
  return core::num::parse_f16_bytes(Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}

u64 bits64(f64 value) { return __builtin_bit_cast(u64, value); }
u32 bits32(f32 value) { return __builtin_bit_cast(u32, value); }

// The bits a text parses to, or a marker for an error of each kind.
constexpr u64 EMPTY = ~u64{0};
constexpr u64 INVALID = ~u64{0} - 1;
template <class R, class Bits> u64 outcome_bits(const R& result, Bits bits) {
  if (result.is_err()) return result.error().kind() == FloatErrorKind::Empty ? EMPTY : INVALID;
  return bits(result.value());
}
u64 outcome64(const ::std::string& text) {
  return outcome_bits(parse_f64(text), [](f64 v) -> u64 { return bits64(v); });
}
u64 outcome32(const ::std::string& text) {
  return outcome_bits(parse_f32(text), [](f32 v) -> u64 { return bits32(v); });
}
u64 outcome16(const ::std::string& text) {
  return outcome_bits(parse_f16(text), [](f16 v) -> u64 { return v.to_bits(); });
}

TEST(FloatParse, Errors) {
  using namespace ::std::string_literals;
  const struct {
    ::std::string text;
    u64 expected;
  } cases[] = {
      {"", EMPTY},
      // A sign alone, a point alone, an exponent without digits on either side.
      {"-", INVALID},
      {"+", INVALID},
      {".", INVALID},
      {"e", INVALID},
      {"e5", INVALID},
      {"1e", INVALID},
      {"1e+", INVALID},
      {"1e-", INVALID},
      {".e1", INVALID},
      {"-.e1", INVALID},
      {"1.5e", INVALID},
      {"1e++5", INVALID},
      {"1e5.5", INVALID},
      {"1e1e1", INVALID},
      // Two points or two signs.
      {"1..2", INVALID},
      {"1.2.3", INVALID},
      {"--1", INVALID},
      {"+-1", INVALID},
      {"-+1", INVALID},
      {"++inf", INVALID},
      // Anything before or after the literal, white space and NUL included.
      {" 1", INVALID},
      {"1 ", INVALID},
      {"1\n", INVALID},
      {"1\0"s, INVALID},
      {"1f", INVALID},
      {"12345678901234567890x", INVALID},
      {"infinity ", INVALID},
      // Other notations.
      {"1,5", INVALID},
      {"0x10", INVALID},
      {"1_000", INVALID},
      {"\xff", INVALID},
      // Near misses of the special values.
      {"infinit", INVALID},
      {"nan1", INVALID},
      {"inff", INVALID},
      {"in", INVALID},
      {"i", INVALID},
      {"nan(1)", INVALID},
      {"-infinityy", INVALID},
      {"+nana", INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome64(c.text), c.expected);
    EXPECT_EQ(outcome32(c.text), c.expected);
    EXPECT_EQ(outcome16(c.text), c.expected);
  }
}

TEST(FloatParse, ErrorMessagesAndDebug) {
  const auto empty = parse_f64("").error();
  const auto invalid = parse_f32("x").error();
  EXPECT_EQ(format(format_args<"{}">(empty)), "cannot parse float from empty string");
  EXPECT_EQ(format(format_args<"{}">(invalid)), "invalid float literal");
  EXPECT_EQ(format(format_args<"{:>25}|">(invalid)), "    invalid float literal|");
  EXPECT_EQ(format(format_args<"{:.7}|">(invalid)), "invalid|");
  EXPECT_EQ(format(format_args<"{:?}">(empty)), "ParseFloatError { kind: Empty }");
  EXPECT_EQ(format(format_args<"{:?}">(invalid)), "ParseFloatError { kind: Invalid }");
  EXPECT_EQ(format(format_args<"{:#?}">(invalid)), "ParseFloatError {\n    kind: Invalid,\n}");
}

TEST(FloatParse, SpecialValues) {
  const struct {
    const char* text;
    u64 f64_bits;
    u32 f32_bits;
    u16 f16_bits;
  } cases[] = {
      {"inf", 0x7FF0000000000000, 0x7F800000, 0x7C00},       {"INF", 0x7FF0000000000000, 0x7F800000, 0x7C00},
      {"Infinity", 0x7FF0000000000000, 0x7F800000, 0x7C00},  {"iNfInItY", 0x7FF0000000000000, 0x7F800000, 0x7C00},
      {"+inf", 0x7FF0000000000000, 0x7F800000, 0x7C00},      {"-inf", 0xFFF0000000000000, 0xFF800000, 0xFC00},
      {"-Infinity", 0xFFF0000000000000, 0xFF800000, 0xFC00}, {"nan", 0x7FF8000000000000, 0x7FC00000, 0x7E00},
      {"NaN", 0x7FF8000000000000, 0x7FC00000, 0x7E00},       {"+NAN", 0x7FF8000000000000, 0x7FC00000, 0x7E00},
      {"-nan", 0xFFF8000000000000, 0xFFC00000, 0xFE00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome64(c.text), c.f64_bits);
    EXPECT_EQ(outcome32(c.text), c.f32_bits);
    EXPECT_EQ(outcome16(c.text), c.f16_bits);
  }
  EXPECT_TRUE(std::isnan(parse_f64("-nan").value()));
  EXPECT_TRUE(parse_f16("-NaN").value().is_nan());
}

// Halfway cases, subnormals, the edges of the range, the disguised fast
// path and inputs that only the big-decimal path decides.
TEST(FloatParse, HardCasesF64) {
  const ::std::string half_min_subnormal =
      "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828"
      "2347722858865463328355177969898199387398005390939063150356595155702263922908583924491051844359318028499365"
      "3615250031937045767824921936562366986365848075700158576926990370631192827955855133292783433840935197801553"
      "1246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930"
      "5775067401763246736009689513405355374585166611342237666786041621596804619144672918403005300575308490487653"
      "9171138659164623952491262365388187963623937328042389101867234849766823508986338858792562830275599565752445"
      "5507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667"
      "236328125e-324";
  // Exactly halfway between 1 and the next double, then pushed over the
  // tie by a non-zero digit far beyond the 768 digits that are kept.
  const ::std::string beyond_kept_digits =
      "1.00000000000000011102230246251565404236316680908203125" + ::std::string(800, '0') + "1";
  const ::std::string at_tie = "1.00000000000000011102230246251565404236316680908203125" + ::std::string(800, '0');
  const struct {
    ::std::string text;
    u64 expected;
  } cases[] = {
      {"0.1", 0x3FB999999999999A},
      {"1e23", 0x44B52D02C7E14AF6}, // the disguised fast path: 10 * 10^22
      {"8.98846567431158e307", 0x7FE0000000000000},
      {"4.9e-324", 0x0000000000000001},                // the smallest subnormal
      {"2.4703282292062328e-324", 0x0000000000000001}, // just above half of it
      {half_min_subnormal, 0x0000000000000000},        // exactly half: to even, zero
      {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF}, // the largest subnormal
      {"2.2250738585072012e-308", 0x0010000000000000}, // the smallest normal
      {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF},
      {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF},
      {"1.7976931348623159e308", 0x7FF0000000000000}, // past the midpoint to 2^1024
      {"1e400", 0x7FF0000000000000},
      {"-1e400", 0xFFF0000000000000},
      {"1e-400", 0x0000000000000000},
      {"-1e-400", 0x8000000000000000},
      {"-0", 0x8000000000000000},
      {"0e999999999999", 0x0000000000000000},
      {"1e99999999999999999999", 0x7FF0000000000000},
      {"1e-99999999999999999999", 0x0000000000000000},
      {"9007199254740993", 0x4340000000000000}, // 2^53 + 1: to even, 2^53
      {"9007199254740995", 0x4340000000000002}, // 2^53 + 3: to even, 2^53 + 4
      {"9007199254740993.000000000000000000001", 0x4340000000000001},
      {"1.000000000000000111022302462515654042363166809082031250", 0x3FF0000000000000},
      {at_tie, 0x3FF0000000000000},
      {beyond_kept_digits, 0x3FF0000000000001},
      {"1.", 0x3FF0000000000000},
      {".5", 0x3FE0000000000000},
      {"+.5e1", 0x4014000000000000},
      {"00000000000000000000000000000001.5", 0x3FF8000000000000},
      {"0.000000000000000000000000000000000000000000000000000000000001e60", 0x3FF0000000000000},
      {"123456789012345678901234567890", 0x45F8EE90FF6C373E},
      {"7.3177701707893310e+15", 0x4339FF792393EDD3},
      {"1E5", 0x40F86A0000000000},
      {"1e+0", 0x3FF0000000000000},
      {"1e-0", 0x3FF0000000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text);
    EXPECT_EQ(outcome64(c.text), c.expected);
  }
}

TEST(FloatParse, HardCasesNarrowTypes) {
  const struct {
    const char* text;
    u32 f32_bits;
    u16 f16_bits;
  } cases[] = {
      // 2^19 + half an ulp of binary32: a tie that only the binary32 window
      // of exact halfway exponents rounds to even.
      {"524288.03125", 0x49000000, 0x7C00},
      {"524288.03125001", 0x49000001, 0x7C00},
      {"3.4028234663852886e38", 0x7F7FFFFF, 0x7C00},
      {"3.4028235677973366e38", 0x7F7FFFFF, 0x7C00}, // just below the midpoint to 2^128
      {"3.4028235677973367e38", 0x7F800000, 0x7C00}, // just above it
      {"1e-45", 0x00000001, 0x0000},                 // the smallest binary32 subnormal
      {"7e-46", 0x00000000, 0x0000},
      {"1.1754943e-38", 0x00800000, 0x0000},
      {"65504", 0x477FE000, 0x7BFF}, // the largest binary16
      {"65519.99", 0x477FEFFD, 0x7BFF},
      {"65520", 0x477FF000, 0x7C00},                 // its midpoint to 2^16 goes to even: infinity
      {"5.9604645e-8", 0x33800000, 0x0001},          // the smallest binary16 subnormal
      {"2.9802322387695312e-8", 0x33000000, 0x0000}, // half of it: to even, zero
      {"2.98023224e-8", 0x33000000, 0x0001},
      // Exact halfway between binary16 subnormals with few enough digits for
      // the Eisel-Lemire step, whose subnormal rounding is half up: it has to
      // leave these ties to the big-decimal path (it once rounded 2^-25 to
      // the smallest subnormal).
      {"2.98023223876953125e-8", 0x33000000, 0x0000},
      {"8.94069671630859375e-8", 0x33C00000, 0x0002},
      {"1.490116119384765625e-7", 0x34200000, 0x0002},
      {"6.103515625e-5", 0x38800000, 0x0400}, // the smallest normal binary16
      {"2049", 0x45001000, 0x6800},           // 2^11 + 1: to even
      {"2051", 0x45003000, 0x6802},
      {"1e7", 0x4B189680, 0x7C00},
      {"0.1", 0x3DCCCCCD, 0x2E66},
      {"-0.0", 0x80000000, 0x8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome32(c.text), c.f32_bits);
    EXPECT_EQ(outcome16(c.text), c.f16_bits);
  }
}

// Inputs far longer than any limit inside the parser: the digit count, the
// point position and the exponent all overflow their fields unless they
// are saturated.
TEST(FloatParse, VeryLongInputs) {
  const ::std::string ones = "1" + ::std::string(100000, '0') + "e-100000";
  EXPECT_EQ(outcome64(ones), bits64(1.0));
  const ::std::string fraction = "0." + ::std::string(100000, '0') + "15e100001";
  EXPECT_EQ(outcome64(fraction), bits64(1.5));
  // The exponent cancels more zeros than a 16-bit count would hold.
  const ::std::string cancelled = "0." + ::std::string(700000, '0') + "25e700001";
  EXPECT_EQ(outcome64(cancelled), bits64(2.5));
  EXPECT_EQ(outcome32(cancelled), bits32(2.5f));
  // Just above the midpoint of 1 and the next double: only the big-decimal
  // path decides it.
  const ::std::string cancelled_slow =
      "0." + ::std::string(700000, '0') + "1000000000000000111022302462515654042363166809082031251e700001";
  EXPECT_EQ(outcome64(cancelled_slow), 0x3FF0000000000001u);
  const ::std::string many_nines = "0." + ::std::string(5000, '9');
  EXPECT_EQ(outcome64(many_nines), bits64(1.0));
  EXPECT_EQ(outcome32(many_nines), bits32(1.0f));
  EXPECT_EQ(outcome16(many_nines), 0x3C00u);
  const ::std::string huge = ::std::string(400, '9');
  EXPECT_EQ(outcome64(huge), 0x7FF0000000000000u);
  const ::std::string tiny = "0." + ::std::string(400, '0') + "1";
  EXPECT_EQ(outcome64(tiny), 0u);
  const ::std::string long_exponent = "1e" + ::std::string(10000, '0') + "1";
  EXPECT_EQ(outcome64(long_exponent), bits64(10.0));
  EXPECT_EQ(outcome64(long_exponent + "x"), INVALID);
}

// strtod/strtof and from_chars on random texts of every shape: digit
// counts from 1 to 40, the point anywhere, exponents across each type's
// whole range and beyond, so every entry of the power table is used.
TEST(FloatParse, MatchesGlibcAndFromChars) {
  ::std::mt19937_64 random(0x5EED);
  for (int q = -360; q <= 330; ++q) {
    for (int round = 0; round < 60; ++round) {
      ::std::string text;
      if (random() % 4 == 0) text += '-';
      const int digits = 1 + static_cast<int>(random() % 40);
      const int point = static_cast<int>(random() % (digits + 2)) - 1; // -1: no point
      for (int k = 0; k < digits; ++k) {
        if (k == point) text += '.';
        text += static_cast<char>('0' + random() % 10);
      }
      text += 'e';
      text += ::std::to_string(q);
      SCOPED_TRACE(text);
      const f64 expected64 = ::std::strtod(text.c_str(), nullptr);
      const f32 expected32 = ::std::strtof(text.c_str(), nullptr);
      ASSERT_EQ(outcome64(text), bits64(expected64));
      ASSERT_EQ(outcome32(text), bits32(expected32));
      f64 from_chars = 0;
      const auto [end, error] = ::std::from_chars(text.data(), text.data() + text.size(), from_chars);
      ASSERT_EQ(end, text.data() + text.size());
      if (error == ::std::errc()) {
        ASSERT_EQ(bits64(from_chars), bits64(expected64));
      }
    }
  }
}

// The shortest text and the 17-digit text of random doubles (every bit
// pattern equally likely) parse back to the same double.
TEST(FloatParse, RoundTripsRandomDoubles) {
  ::std::mt19937_64 random(7);
  for (int k = 0; k < 200000; ++k) {
    const u64 bits = random();
    const f64 value = __builtin_bit_cast(f64, bits);
    if (!std::isfinite(value)) continue;
    char buffer[64];
    const auto end = ::std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const ::std::string shortest(buffer, end);
    ASSERT_EQ(outcome64(shortest), bits) << shortest;
    ::std::snprintf(buffer, sizeof buffer, "%.17g", value);
    ASSERT_EQ(outcome64(buffer), bits) << buffer;
    const f32 narrow = __builtin_bit_cast(f32, static_cast<u32>(bits));
    if (!std::isfinite(narrow)) continue;
    const auto end32 = ::std::to_chars(buffer, buffer + sizeof buffer, narrow).ptr;
    ASSERT_EQ(outcome32(::std::string(buffer, end32)), bits32(narrow)) << ::std::string(buffer, end32);
  }
}

// The exact decimal expansion of a value printed by glibc. Exact because
// the requested precision is beyond the expansion's length; the check on
// the last digit makes sure of it.
::std::string exact_text(long double value) {
  static char buffer[1400];
  ::std::snprintf(buffer, sizeof buffer, "%.1200Le", value);
  const char* e = ::std::strchr(buffer, 'e');
  EXPECT_EQ(e[-1], '0') << "not an exact expansion";
  return buffer;
}

// A midpoint goes to the neighbour with the even mantissa; a value just
// below it to the lower neighbour, just above to the upper one.
template <class Parse>
void check_midpoint(Parse parse, long double low, long double high, u64 low_bits, u64 high_bits) {
  const long double midpoint = (low + high) / 2;
  const u64 even = (low_bits & 1) == 0 ? low_bits : high_bits;
  EXPECT_EQ(parse(exact_text(midpoint)), even) << exact_text(midpoint).substr(0, 60);
  EXPECT_EQ(parse(exact_text(::std::nextafter(midpoint, low))), low_bits);
  EXPECT_EQ(parse(exact_text(::std::nextafter(midpoint, high))), high_bits);
}

TEST(FloatParse, MidpointsOfEveryF16) {
  for (u32 bits = 0; bits < 0x7C00; ++bits) {
    const f16 value = f16::from_bits(static_cast<u16>(bits));
    const long double low = value.to_f64();
    ASSERT_EQ(outcome16(exact_text(low)), bits);
    // The value after the largest finite one is 2^16, which is infinity.
    const long double high = bits == 0x7BFF ? 65536.0L : f16::from_bits(static_cast<u16>(bits + 1)).to_f64();
    check_midpoint(outcome16, low, high, bits, bits + 1);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(FloatParse, MidpointsOfRandomF32AndF64) {
  ::std::mt19937_64 random(11);
  for (int k = 0; k < 3000; ++k) {
    const u32 bits32_value = static_cast<u32>(random()) & 0x7FFFFFFF;
    // Subnormals and the top of the range need their share.
    const u32 picked = k % 10 == 0   ? bits32_value & 0x007FFFFF
                       : k % 10 == 1 ? 0x7F7FFFFF - (bits32_value & 0xFF)
                                     : bits32_value;
    if (picked < 0x7F800000) {
      const long double low = __builtin_bit_cast(f32, picked);
      const long double high = picked == 0x7F7FFFFF ? 0x1p128L : __builtin_bit_cast(f32, picked + 1);
      check_midpoint(outcome32, low, high, picked, picked + 1);
    }
    const u64 bits64_value = random() & 0x7FFFFFFFFFFFFFFF;
    const u64 picked64 = k % 10 == 0   ? bits64_value & 0x000FFFFFFFFFFFFF
                         : k % 10 == 1 ? 0x7FEFFFFFFFFFFFFF - (bits64_value & 0xFF)
                                       : bits64_value;
    if (picked64 < 0x7FF0000000000000) {
      const long double low = __builtin_bit_cast(f64, picked64);
      const long double high = picked64 == 0x7FEFFFFFFFFFFFFF ? 0x1p1024L : __builtin_bit_cast(f64, picked64 + 1);
      check_midpoint(outcome64, low, high, picked64, picked64 + 1);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(F16, WidensExactly) {
  EXPECT_EQ(f16::from_bits(0x3C00).to_f32(), 1.0f);
  EXPECT_EQ(f16::from_bits(0x0001).to_f32(), 0x1p-24f);
  EXPECT_EQ(f16::from_bits(0x03FF).to_f32(), 0x3FFp-24f);
  EXPECT_EQ(f16::from_bits(0x7BFF).to_f32(), 65504.0f);
  EXPECT_EQ(bits32(f16::from_bits(0x8000).to_f32()), 0x80000000u);
  EXPECT_TRUE(std::isinf(f16::from_bits(0xFC00).to_f32()));
  EXPECT_TRUE(std::isnan(f16::from_bits(0x7E00).to_f32()));
}

} // namespace

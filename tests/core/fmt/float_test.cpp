// Float formatting: the text of each interface on the values that decide
// its branches, padding, the layout and rounding helpers, the big integer,
// and the contract checks of the digit generators.

#include "core/src/fmt/float.h"

#include "core/src/fmt/format_args.h"
#include "core/src/num/bignum.h"
#include "core/src/num/flt2dec/flt2dec.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using vesk::testing::FailingSink;
using vesk::testing::format;
namespace flt2dec = vesk::core::num::flt2dec;
namespace numfmt = vesk::core::fmt::numfmt;
using vesk::core::num::bignum::Big64x20;

// Each row holds finished text: `got` is formatted while the table is being built, so every format
// call of a table has run before the first comparison. A panic in one row therefore stops the test
// before any row is compared.
struct Case {
  const char* name;
  ::std::string got;
  ::std::string expected;
};

// EXPECT_EQ doesn't stop the loop, so one run reports every failing row, each identified by its
// `name`.
void check_table(const ::std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

constexpr f64 INF = ::std::numeric_limits<f64>::infinity();
// Negating this sets the sign bit of the NaN, which lets a row check that the sign doesn't reach
// the text.
constexpr f64 NAN64 = ::std::numeric_limits<f64>::quiet_NaN();

// The Debug rows bracket the switch between the two notations: 1e-4 and 1e15 stay fixed, 9.99e-5
// and 1e16 turn exponential. Display stays fixed on both sides, so 1e21 is written out with its 21
// zeros.
TEST(FloatFormat, DisplayAndDebug) {
  // The tie rows, traced: 1125899906842624.25 is 2^50 + 0.25, where neighbouring doubles are 0.25
  // apart, so any decimal within 0.125 reads back. Both .2 and .3 are 0.05 away and qualify, and
  // the upper is taken. The binary16 0x5C01 is 256 * (1 + 1/1024) = 256.25, with the same spacing
  // and the same choice between 256.2 and 256.3.
  check_table({
      {"one", format(format_args<"{} {:?}">(1.0, 1.0)), "1 1.0"},
      {"a tenth", format(format_args<"{} {:?}">(0.1, 0.1)), "0.1 0.1"},
      {"1e21 fixed and exponential", format(format_args<"{} {:?}">(1e21, 1e21)),
       "1" + ::std::string(21, '0') + " 1e21"},
      {"1e-7", format(format_args<"{:?} {}">(1e-7, 1e-7)), "1e-7 0.0000001"},
      {"1e15 stays fixed in Debug", format(format_args<"{:?}">(1e15)), "1000000000000000.0"},
      {"1e16 is exponential in Debug", format(format_args<"{:?}">(1e16)), "1e16"},
      {"just below 1e-4 is exponential", format(format_args<"{:?}">(0.0000999)), "9.99e-5"},
      {"1e-4 itself stays fixed", format(format_args<"{:?}">(1e-4)), "0.0001"},
      {"negative zero", format(format_args<"{} {:?}">(-0.0, -0.0)), "-0 -0.0"},
      {"positive zero", format(format_args<"{} {:?} {:e}">(0.0, 0.0, 0.0)), "0 0.0 0e0"},
      {"NaN never takes a sign", format(format_args<"{:+} {:?} {}">(NAN64, -NAN64, -NAN64)), "NaN NaN NaN"},
      {"infinities", format(format_args<"{:+} {} {:?} {:e}">(INF, -INF, INF, -INF)), "+inf -inf inf -inf"},
      {"plus flag", format(format_args<"{:+} {:+?} {:+e}">(1.5, 0.0, 2.0)), "+1.5 +0.0 +2e0"},
      {"f64 max has 309 digits", format(format_args<"{}">(::std::numeric_limits<f64>::max())),
       "17976931348623157" + ::std::string(292, '0')},
      {"smallest subnormal", format(format_args<"{:?}">(::std::numeric_limits<f64>::denorm_min())), "5e-324"},
      {"smallest normal", format(format_args<"{:?}">(::std::numeric_limits<f64>::min())), "2.2250738585072014e-308"},
      {"shortest of an inexact sum", format(format_args<"{}">(0.1 + 0.2)), "0.30000000000000004"},
      {"large integer fixed", format(format_args<"{}">(123456789012345680.0)), "123456789012345680"},
      {"2^53", format(format_args<"{:?}">(9007199254740992.0)), "9007199254740992.0"},
      // Halfway between the two shortest candidates: the upper one wins.
      {"shortest tie rounds up", format(format_args<"{}">(1125899906842624.25)), "1125899906842624.3"},
      {"f16 shortest tie rounds up", format(format_args<"{}">(f16::from_bits(0x5C01))), "256.3"},
      {"one digit after many zeros", format(format_args<"{}">(0.000001)), "0.000001"},
  });
}

// With a precision the exact binary value is rounded, not its shortest decimal, so a half is a tie
// only if it is exactly representable.
TEST(FloatFormat, Precision) {
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12 and
  // 0.38. 0.05 is stored slightly above 0.05 and so rounds up to 0.1. The sign comes from the
  // input and not from the rounded digits, which is why -0.0001 at three places gives -0.000. A
  // carry can lengthen the integer part, as when 9.96 becomes 10.0.
  check_table({
      {"exact halves round to even", format(format_args<"{:.2} {:.2}">(0.125, 0.375)), "0.12 0.38"},
      {"0.05 is stored above the half", format(format_args<"{:.1}">(0.05)), "0.1"},
      {"a tiny negative keeps its sign", format(format_args<"{:.3}">(-0.0001)), "-0.000"},
      {"0.5 at precision 0: no digit counts as even", format(format_args<"{:.0} {:.0} {:.0}">(0.5, 1.5, 2.5)), "0 2 2"},
      {"0.9995 is stored above the half and carries", format(format_args<"{:.3}">(0.9995)), "1.000"},
      {"0.9994 keeps its digits", format(format_args<"{:.3}">(0.9994)), "0.999"},
      {"9.96 carries to 10.0", format(format_args<"{:.1}">(9.96)), "10.0"},
      {"precision beyond the value's digits", format(format_args<"{:.20}">(0.5)), "0.50000000000000000000"},
      {"the exact binary value", format(format_args<"{:.20}">(0.1)), "0.10000000000000000555"},
      {"precision on an integer", format(format_args<"{:.2}">(1e21)), "1" + ::std::string(21, '0') + ".00"},
      {"precision 0 on a large value", format(format_args<"{:.0}">(123456.5)), "123456"},
      {"zero with precision", format(format_args<"{:.3} {:.0}">(0.0, -0.0)), "0.000 -0"},
      {"Debug with precision is fixed", format(format_args<"{:.2?}">(1e-7)), "0.00"},
      {"rounds to nothing", format(format_args<"{:.5}">(4e-6)), "0.00000"},
      {"rounds up to the last place", format(format_args<"{:.5}">(6e-6)), "0.00001"},
      {"LowerExp precision on 1", format(format_args<"{:.3e}">(1.0)), "1.000e0"},
      {"LowerExp rounds", format(format_args<"{:.3e}">(123456.0)), "1.235e5"},
      {"LowerExp shortest", format(format_args<"{:e} {:E}">(0.00012, 0.00012)), "1.2e-4 1.2E-4"},
      {"exp zero with precision", format(format_args<"{:.2e} {:.0E}">(0.0, 0.0)), "0.00e0 0E0"},
      {"exp carry out of nines", format(format_args<"{:.1e}">(9.96)), "1.0e1"},
      {"exp precision past the value's digits", format(format_args<"{:.25e}">(0.5)),
       "5." + ::std::string(25, '0') + "e-1"},
      {"smallest subnormal exact", format(format_args<"{:.3e}">(::std::numeric_limits<f64>::denorm_min())),
       "4.941e-324"},
      {"f64 max exponential", format(format_args<"{:.2e}">(::std::numeric_limits<f64>::max())), "1.80e308"},
  });
  // The longest precision, and a limit beyond the i16 range: every
  // digit past the value's own is a zero.
  const ::std::string long_text = format(format_args<"{:.40000}">(0.25));
  // 0.25 uses two of the 40000 fraction digits, which leaves 39998 zeros.
  EXPECT_EQ(long_text, "0.25" + ::std::string(39998, '0'));
  // 65535 is the largest 16-bit unsigned value. The 3 stands before the point, so all 65535
  // fraction digits are padding.
  const ::std::string long_exp = format(format_args<"{:.65535e}">(-3.0));
  EXPECT_EQ(long_exp, "-3." + ::std::string(65535, '0') + "e0");
}

// Zero padding goes between the sign and the digits: -1.5 is four characters, so width 8 puts four
// zeros after the minus. Centering an odd remainder puts the extra fill on the right, so 1.5 in
// width 6 has three fills, split one and two. The last row formats two arguments in one call, so a
// zero fill left over from the first would show up in the second as 002.5.
TEST(FloatFormat, Padding) {
  check_table({
      {"sign-aware zero padding", format(format_args<"{:08}">(-1.5)), "-00001.5"},
      {"zero padding with plus", format(format_args<"{:+08.2}">(1.5)), "+0001.50"},
      {"centered", format(format_args<"{:^7}">(1.5)), "  1.5  "},
      {"centered odd split", format(format_args<"{:*^6}">(1.5)), "*1.5**"},
      {"right by default", format(format_args<"{:6}">(1.5)), "   1.5"},
      {"left", format(format_args<"{:<6?}">(1.0)), "1.0   "},
      {"wider than the width", format(format_args<"{:3}">(1234.5)), "1234.5"},
      {"zero padding on inf", format(format_args<"{:06}">(-INF)), "-00inf"},
      {"padded exponential", format(format_args<"{:>10.2e}">(1234.0)), "    1.23e3"},
      {"fill restored after zero padding", format(format_args<"{:05} {:>5}">(1.5, 2.5)), "001.5   2.5"},
  });
}

// The shortest digits depend on the spacing of the type itself. 0.1f prints as 0.1 although its
// exact value differs from 0.1 in the ninth decimal, which the row with ten places makes visible.
TEST(FloatFormat, SmallerTypes) {
  const f16 one = f16::from_bits(0x3C00);
  // This is 65504. Its neighbour below is 32 away, so decimals within 16 of it read back and the
  // three digits 655 are enough. The zeros in the expected 65500 fill places and aren't digits of
  // the stored value.
  const f16 max16 = f16::from_bits(0x7BFF);
  // This is 2^-24, about 5.96e-8. Everything from half to one and a half times that reads back, so
  // the single digit 6 is enough.
  const f16 tiny16 = f16::from_bits(0x0001);
  // 0x068E is 1678 * 2^-24, about 1.00017e-4, and 0x068D is 1677 * 2^-24, about 9.9957e-5. These
  // two adjacent values fall on either side of the lower Debug bound, so one is printed fixed and
  // the other exponential.
  const f16 near_bound = f16::from_bits(0x068E); // the binary16 value nearest to 1e-4
  const f16 below_bound = f16::from_bits(0x068D);
  // The last row is an exact tie: 0x2E66 is 1638/16384 = 0.0999755859375, which has 13 decimals.
  // At 12 places the final 5 is a half, and the odd 7 before it rounds up to 8.
  check_table({
      {"f32 shortest uses its own interval", format(format_args<"{} {:?}">(0.1f, 1.0f / 3.0f)), "0.1 0.33333334"},
      {"f32 bounds of Debug", format(format_args<"{:?} {:?}">(1e16f, 9.9999e15f)), "1e16 9999900000000000.0"},
      {"f32 smallest subnormal", format(format_args<"{:?}">(::std::numeric_limits<f32>::denorm_min())), "1e-45"},
      {"f32 max", format(format_args<"{:e}">(::std::numeric_limits<f32>::max())), "3.4028235e38"},
      {"f32 exact", format(format_args<"{:.10}">(0.1f)), "0.1000000015"},
      {"f16 one", format(format_args<"{} {:?} {:e}">(one, one, one)), "1 1.0 1e0"},
      {"f16 max", format(format_args<"{} {:?}">(max16, max16)), "65500 65500.0"},
      {"f16 smallest subnormal", format(format_args<"{:?} {:.3e}">(tiny16, tiny16)), "6e-8 5.960e-8"},
      {"f16 lower bound of Debug", format(format_args<"{:?} {:?}">(near_bound, below_bound)), "0.0001 9.996e-5"},
      {"f16 infinity and NaN", format(format_args<"{:?} {:+}">(f16::from_bits(0xFC00), f16::from_bits(0x7E00))),
       "-inf NaN"},
      {"f16 negative zero", format(format_args<"{:?}">(f16::from_bits(0x8000))), "-0.0"},
      {"f16 exact", format(format_args<"{:.12}">(f16::from_bits(0x2E66))), "0.099975585938"},
  });
}

TEST(FloatFormat, SinkFailureStops) {
  // A short text goes out in one write; a long one piece by piece (sign,
  // digits, zero runs of 64, the exponent). A failure at any piece is the
  // call's result and nothing after it is written.
  FailingSink none(0);
  // A sink with budget 0 refuses even the first write, so a text short enough to go out in one
  // piece must report the error too.
  EXPECT_TRUE(core::fmt::write(none, format_args<"{:e}">(-1.5e-300)).is_err());
  // The precision of 150 is one digit, the 5, plus 149 zeros. That is more than two full runs of
  // 64, so a failure can also fall between two zero runs.
  const ::std::string long_text = "-1.5" + ::std::string(149, '0') + "e0";
  // The limit of 8 depends on how many pieces the formatter splits this text into. If the
  // splitting changes, this bound and the budget of `enough` below must change together.
  for (int budget = 0; budget < 8; ++budget) {
    FailingSink sink(budget);
    EXPECT_TRUE(core::fmt::write(sink, format_args<"{:.150e}">(-1.5)).is_err()) << budget;
    // Whatever reached the sink must be a prefix of the full text, which shows that no later piece
    // was written after the refused one.
    EXPECT_EQ(sink.out, long_text.substr(0, sink.out.size())) << budget;
  }
  FailingSink enough(8);
  EXPECT_TRUE(core::fmt::write(enough, format_args<"{:.150e}">(-1.5)).is_ok());
  EXPECT_EQ(enough.out, long_text);
}

// round_up and the two layouts, on the digits and exponents that choose
// their branches.
TEST(FloatLayout, RoundUp) {
  struct Row {
    const char* in;
    const char* out;
    // The carry is the digit the caller may append when the number has grown by one place. 999
    // becomes 100 with carry '0', that is 1000, and the caller has to raise its exponent by one.
    // An empty string rounds up to a lone '1'.
    int carry; // 0 for none
  };
  const Row rows[] = {
      {"123", "124", 0}, {"129", "130", 0}, {"199", "200", 0}, {"999", "100", '0'}, {"9", "1", '0'}, {"", "", '1'},
  };
  for (const Row& row : rows) {
    // The rounding works in place, so each row is copied out of its string literal first.
    u8 buf[8];
    const usize len = ::std::strlen(row.in);
    ::std::memcpy(buf, row.in, len);
    // The slice covers just `len` bytes, so an overflowing carry can't be stored in the buffer and
    // has to come back as the result.
    const Option<u8> carry = flt2dec::round_up(SliceMut<u8>(buf, len));
    EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), len), row.out) << row.in;
    // 0 can stand for "no carry" because real carries are the characters '0' and '1', whose codes
    // are not zero.
    EXPECT_EQ(carry.is_some() ? *carry : 0, row.carry) << row.in;
  }
}

::std::string render(Slice<numfmt::Part> parts) {
  // The sign is left empty, so the result is the layout's text alone. A text that doesn't fit
  // becomes "<too long>", which matches no expected string and so fails the comparison.
  u8 out[256];
  const Option<usize> len = numfmt::Formatted{Str(), parts}.write(SliceMut<u8>(out));
  return len.is_some() ? ::std::string(reinterpret_cast<char*>(out), *len) : "<too long>";
}

// The digits 123 with exponent `exp` mean 0.123 * 10^exp, so exp 0 gives 0.123, exp -2 gives
// 0.00123 and exp 5 gives 12300.
TEST(FloatLayout, DecimalAndExponential) {
  const u8 digits[] = {'1', '2', '3'};
  const Slice<u8> buf(digits);
  // The entries are placeholders that give the array a valid initial state; the layouts overwrite
  // the ones they use and return those as a slice.
  numfmt::Part parts[6] = {numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0),
                           numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0)};
  struct Row {
    i16 exp;
    // A minimum, not an exact count: digits beyond it are kept, so 0.123 with frac 2 stays 0.123,
    // while 12.3 with frac 4 is padded to 12.3000.
    usize frac;
    const char* dec;
  };
  const Row rows[] = {
      {-2, 0, "0.00123"}, {-2, 7, "0.0012300"}, {0, 0, "0.123"}, {0, 2, "0.123"}, {1, 0, "1.23"},
      {2, 4, "12.3000"},  {3, 0, "123"},        {3, 1, "123.0"}, {5, 0, "12300"}, {5, 2, "12300.00"},
  };
  // The fixed layout gets four parts, the fewest it accepts; the exponential calls below need all
  // six.
  for (const Row& row : rows)
    EXPECT_EQ(render(flt2dec::digits_to_dec_str(buf, row.exp, row.frac, SliceMut<numfmt::Part>(parts, 4))), row.dec)
        << row.exp << " " << row.frac;

  // Scientific form has one digit before the point, so the printed exponent is one less than
  // `exp`: 0.123 * 10^3 is 1.23e2, and -9 below gives E-10.
  EXPECT_EQ(render(flt2dec::digits_to_exp_str(buf, 3, 0, flt2dec::Letter::Lower, SliceMut<numfmt::Part>(parts))),
            "1.23e2");
  EXPECT_EQ(render(flt2dec::digits_to_exp_str(buf, -9, 5, flt2dec::Letter::Upper, SliceMut<numfmt::Part>(parts))),
            "1.23000E-10");
  // A single digit with no fraction asked for is printed without a point.
  EXPECT_EQ(render(flt2dec::digits_to_exp_str(Slice<u8>(digits, 1), 1, 0, flt2dec::Letter::Lower,
                                              SliceMut<numfmt::Part>(parts))),
            "1e0");
  EXPECT_EQ(render(flt2dec::digits_to_exp_str(Slice<u8>(digits, 1), 1, 2, flt2dec::Letter::Lower,
                                              SliceMut<numfmt::Part>(parts))),
            "1.00e0");
}

// The in-place layouts behind unpadded shortest output must write exactly
// the bytes of the part layouts, for every digit count a shortest
// conversion gives and a few longer exact strings, exponents on both sides
// of the digits, and minimum fraction digits below and above the digits
// present; they must leave a byte for the sign before the text, and report
// a text that does not fit with its slack as empty rather than write past
// the buffer.
TEST(FloatLayout, InPlaceLayoutsMatchParts) {
  u8 all[40];
  // The step 7 has no factor in common with 9, so the digits run through '1' to '9' before
  // repeating: 9, 7, 5, 3, 1, 8 and so on. Neighbours differ and no digit is '0', so a shifted
  // digit or one mistaken for padding changes the text.
  for (usize i = 0; i < sizeof all; ++i) all[i] = static_cast<u8>('1' + (i * 7 + 8) % 9);
  numfmt::Part parts[6] = {numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0),
                           numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0)};
  u8 text[200];
  for (const usize len : {1, 2, 3, 5, 8, 9, 15, 16, 17, 18, 25, 40}) {
    const Slice<u8> buf(all, len);
    // For each length the range covers a point before the digits (exp <= 0), inside them, and at
    // or after their end, up to the full 40 digits.
    for (i16 exp = -40; exp <= 45; ++exp) {
      for (const usize frac : {usize{0}, usize{1}, usize{3}, usize{25}}) {
        for (const bool exponential : {false, true}) {
          // Tying the upper-case letter to one fraction length covers both letters without another
          // loop level.
          const flt2dec::Letter letter = frac == 3 ? flt2dec::Letter::Upper : flt2dec::Letter::Lower;
          // The expected text is built from `all`, which the in-place layout doesn't touch, so the
          // two results are independent.
          const ::std::string expected =
              exponential ? render(flt2dec::digits_to_exp_str(buf, exp, frac, letter, SliceMut<numfmt::Part>(parts)))
                          : render(flt2dec::digits_to_dec_str(buf, exp, frac, SliceMut<numfmt::Part>(parts)));
          // Each call starts afresh: the layout works in the buffer that holds its digits, so they
          // must be copied in again at DIGITS_AT. The '#' filler doesn't occur in any number and
          // marks the bytes left unwritten. Just the slice is shortened to `room`; the array stays
          // at 200 bytes, so a write past the slice can be seen.
          auto lay_out = [&](usize room) {
            ::std::memset(text, '#', sizeof text);
            ::std::memcpy(text + flt2dec::DIGITS_AT, all, len);
            return exponential ? flt2dec::lay_out_exp_str(SliceMut<u8>(text, room), len, exp, frac, letter)
                               : flt2dec::lay_out_dec_str(SliceMut<u8>(text, room), len, exp, frac);
          };
          const flt2dec::TextSpan laid = lay_out(sizeof text);
          const ::std::string where = ::std::to_string(len) + " digits, exp " + ::std::to_string(exp) + ", frac " +
                                      ::std::to_string(frac) + (exponential ? ", exp form" : ", fixed");
          // `laid` holds offsets into `text`, so it has to be read before the next lay_out call
          // overwrites the buffer. ASSERT ends the test at the first mismatch, since one mistake
          // could repeat over thousands of combinations.
          ASSERT_EQ(::std::string(reinterpret_cast<char*>(text) + laid.start, laid.len), expected) << where;
          EXPECT_GE(laid.start, 1u) << where;
          // With room for the text, the slack and a five-digit exponent,
          // nothing is written past it.
          const usize room = flt2dec::DIGITS_AT + expected.size() + flt2dec::TEXT_SLACK + 5;
          // If `room` reached the end of the array, there would be no filler left behind it to
          // inspect.
          if (room < sizeof text) {
            ASSERT_EQ(lay_out(room).len, expected.size()) << where;
            for (usize i = room; i < sizeof text; ++i) ASSERT_EQ(text[i], '#') << where << ", byte " << i;
          }
          // The exponential layout reserves room for a five-digit
          // exponent, so only the fixed one is tight to the byte.
          if (!exponential) {
            const usize tight = flt2dec::DIGITS_AT + expected.size() + flt2dec::TEXT_SLACK;
            EXPECT_EQ(lay_out(tight).len, expected.size()) << where;
            // One byte less must be refused, and a length of 0 is how the layout reports it.
            // Together with the line above, this pins the limit to the exact byte.
            EXPECT_EQ(lay_out(tight - 1).len, 0u) << where;
          }
        }
      }
    }
  }
}

// Each call breaks one precondition and keeps the arguments otherwise valid, so the panic text
// names the check under test. The messages are patterns, which is why their brackets are escaped.
TEST(FloatLayout, ContractChecks) {
  numfmt::Part parts[6] = {numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0),
                           numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0)};
  const u8 good[] = {'1'};
  const u8 leading_zero[] = {'0', '1'};
  VESK_EXPECT_PANIC((void)flt2dec::digits_to_dec_str(Slice<u8>(good), 1, 0, SliceMut<numfmt::Part>(parts, 3)),
                    "assertion failed: parts.len\\(\\) >= 4");
  VESK_EXPECT_PANIC(
      (void)flt2dec::digits_to_exp_str(Slice<u8>(good), 1, 0, flt2dec::Letter::Lower, SliceMut<numfmt::Part>(parts, 5)),
      "assertion failed: parts.len\\(\\) >= 6");
  VESK_EXPECT_PANIC((void)flt2dec::digits_to_dec_str(Slice<u8>(leading_zero), 1, 0, SliceMut<numfmt::Part>(parts)),
                    "assertion failed: buf\\[0\\] > b'0'");
  VESK_EXPECT_PANIC((void)flt2dec::digits_to_dec_str(Slice<u8>(), 1, 0, SliceMut<numfmt::Part>(parts)),
                    "assertion failed: !buf.is_empty\\(\\)");

  u8 buf[32];
  // The fields are the significand, the distances down and up to the ends of the rounding
  // interval, the exponent and whether the ends count. Here that is 10 with the interval 9 to 11.
  const flt2dec::DecodedFloat ok{10, 1, 1, 0, true};
  auto with = [&](u64 mant, u64 minus, u64 plus) { return flt2dec::DecodedFloat{mant, minus, plus, 0, true}; };
  VESK_EXPECT_PANIC((void)flt2dec::format_shortest(with(0, 1, 1), SliceMut<u8>(buf)), "assertion failed: d.mant > 0");
  VESK_EXPECT_PANIC((void)flt2dec::format_shortest(with(10, 0, 1), SliceMut<u8>(buf)), "assertion failed: d.minus > 0");
  VESK_EXPECT_PANIC((void)flt2dec::format_shortest(with(10, 1, 0), SliceMut<u8>(buf)), "assertion failed: d.plus > 0");
  // The upper end mant + plus must fit in 64 bits; the largest u64 plus 1 wraps.
  VESK_EXPECT_PANIC((void)flt2dec::format_shortest(with(~u64{0}, 1, 1), SliceMut<u8>(buf)),
                    "assertion failed: d.mant.checked_add\\(d.plus\\).is_some\\(\\)");
  // The lower end mant - minus must not go below zero; 1 - 2 does.
  VESK_EXPECT_PANIC((void)flt2dec::format_shortest(with(1, 2, 1), SliceMut<u8>(buf)),
                    "assertion failed: d.mant.checked_sub\\(d.minus\\).is_some\\(\\)");
  VESK_EXPECT_PANIC((void)flt2dec::format_shortest(ok, SliceMut<u8>(buf, 16)),
                    "assertion failed: buf.len\\(\\) >= MAX_SIG_DIGITS");
  // Grisu has a tighter limit than the general check: 2^61 + 1 fits easily in 64 bits but is
  // refused here. The exact variant below tests the significand alone, and 2^61 is the first value
  // it rejects.
  VESK_EXPECT_PANIC((void)flt2dec::grisu::format_shortest_opt(with(u64{1} << 61, 1, 1), SliceMut<u8>(buf)),
                    "assertion failed: d.mant \\+ d.plus < \\(1 << 61\\)");
  VESK_EXPECT_PANIC((void)flt2dec::grisu::format_exact_opt(with(u64{1} << 61, 1, 1), SliceMut<u8>(buf), 0),
                    "assertion failed: d.mant < \\(1 << 61\\)");
  VESK_EXPECT_PANIC((void)flt2dec::format_exact(with(0, 1, 1), SliceMut<u8>(buf), 0), "assertion failed: d.mant > 0");
  VESK_EXPECT_PANIC((void)flt2dec::format_exact(ok, SliceMut<u8>(buf, 0), 0), "assertion failed: !buf.is_empty\\(\\)");
}

// Big64x20 against 128-bit arithmetic where the values fit, and its two
// contract checks.
TEST(BigNum, AgreesWithWideIntegers) {
  ::std::mt19937_64 rng(7);
  // The upper digit counts only when `size` covers it. Results beyond two digits would be cut off,
  // so the checks using this keep to values that fit 128 bits.
  auto low128 = [](const Big64x20& big) {
    return static_cast<u128>(big.base[0]) | (big.size > 1 ? static_cast<u128>(big.base[1]) << 64 : 0);
  };
  auto from128 = [](u128 v) {
    Big64x20 big = Big64x20::from_u64(static_cast<u64>(v));
    // `size` becomes 2 only for a nonzero upper half, so the number doesn't get a zero as its top
    // digit.
    if ((v >> 64) != 0) {
      big.base[1] = static_cast<u64>(v >> 64);
      big.size = 2;
    }
    return big;
  };
  // The operations change their object, so each check builds its own number from the same inputs.
  for (int i = 0; i < 2000; ++i) {
    // The random shift varies the bit length, so short operands turn up as well as full 64-bit
    // ones.
    const u64 a = rng() >> (rng() % 64);
    const u64 b = rng() >> (rng() % 64);
    // Setting the lowest bit keeps the divisor from being zero.
    const u32 small = static_cast<u32>(rng()) | 1;
    Big64x20 x = Big64x20::from_u64(a);
    EXPECT_EQ(low128(x.add(Big64x20::from_u64(b))), static_cast<u128>(a) + b);
    Big64x20 y = Big64x20::from_u64(a);
    EXPECT_EQ(low128(y.mul_small(b)), static_cast<u128>(a) * b);
    Big64x20 z = from128(static_cast<u128>(a) * b);
    // The division returns the remainder and leaves the quotient in `z`, so the next line depends
    // on this one having run.
    EXPECT_EQ(z.div_rem_small(small), static_cast<u64>(static_cast<u128>(a) * b % small));
    EXPECT_EQ(low128(z), static_cast<u128>(a) * b / small);
    // A shift of at most 63 keeps the result within 127 bits, so the reference doesn't lose any.
    const unsigned shift = static_cast<unsigned>(rng() % 64);
    Big64x20 w = Big64x20::from_u64(a);
    EXPECT_EQ(low128(w.mul_pow2(shift)), static_cast<u128>(a) << shift);
    Big64x20 p = Big64x20::from_u64(a >> 20);
    // The constant is 5^27, the largest power of five that fits 64 bits.
    EXPECT_EQ(low128(p.mul_pow5(27)), static_cast<u128>(a >> 20) * 7450580596923828125ull);
    // Subtraction panics on a negative result, so the operands are put in order first.
    const u64 hi = a > b ? a : b;
    const u64 lo = a > b ? b : a;
    Big64x20 s = Big64x20::from_u64(hi);
    EXPECT_EQ(low128(s.sub(Big64x20::from_u64(lo))), static_cast<u128>(hi - lo));
    EXPECT_EQ(Big64x20::from_u64(a) <=> Big64x20::from_u64(b), a <=> b);
    const u64 digit = b;
    Big64x20 m = Big64x20::from_u64(a);
    EXPECT_EQ(low128(m.mul_digits(Slice<u64>(&digit, 1))), static_cast<u128>(a) * b);
  }
  // Across many digits: 2^1000 + 2^1000 = 2^1001, and shifts that cross
  // digit boundaries.
  Big64x20 big = Big64x20::from_u64(1);
  big.mul_pow2(1000);
  EXPECT_EQ(big.bit_length(), 1001u);
  // The number is its own argument here, so the addition must read each digit before overwriting
  // it.
  big.add(big);
  EXPECT_EQ(big.bit_length(), 1002u);
  Big64x20 other = Big64x20::from_u64(3);
  other.mul_pow2(999);
  // 3 * 2^999 is less than 2^1001 = 4 * 2^999, which the subtraction below needs.
  EXPECT_TRUE(other < big);
  big.sub(other); // 2^1001 - 3 * 2^999 = 2^999
  Big64x20 expected = Big64x20::from_u64(1);
  expected.mul_pow2(999);
  EXPECT_TRUE(big == expected);
  EXPECT_EQ(big.div_rem_small(3), 2u); // 2^999 mod 3 = 2
  EXPECT_TRUE(Big64x20().is_zero());
  EXPECT_EQ(Big64x20().bit_length(), 0u);
}

TEST(BigNum, ContractChecks) {
  VESK_EXPECT_PANIC((void)Big64x20::from_u64(1).sub(Big64x20::from_u64(2)), "assertion failed: noborrow");
  Big64x20 full = Big64x20::from_u64(1);
  // 1279 is 20 * 64 - 1, the highest bit the 20 digits can hold; any doubling has to carry into
  // index 20, which doesn't exist.
  full.mul_pow2(1279);
  EXPECT_EQ(full.bit_length(), 1280u);
  VESK_EXPECT_PANIC((void)full.mul_pow2(1), "index out of bounds: the len is 20 but the index is 20");
  VESK_EXPECT_PANIC((void)full.mul_small(2), "index out of bounds: the len is 20 but the index is 20");
  // The failed multiplication left its partial digits: start again.
  full = Big64x20::from_u64(1);
  full.mul_pow2(1279);
  VESK_EXPECT_PANIC((void)full.add(full), "index out of bounds: the len is 20 but the index is 20");
  // A factor of more digits than a number holds panics before the product
  // outgrows its buffer (ASan sees the overrun otherwise).
  u64 wide[24] = {};
  // The single nonzero digit lies at index 22, past the 20 a number can hold, and that is the
  // index the panic names, not the slice length of 24.
  wide[22] = 1;
  full = Big64x20::from_u64(1);
  full.mul_pow2(1279);
  VESK_EXPECT_PANIC((void)full.mul_digits(Slice<u64>(wide, 24)),
                    "index out of bounds: the len is 20 but the index is 22");
}

} // namespace

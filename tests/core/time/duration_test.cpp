/*
 * Checks Duration from three sides: its Debug text, its integer arithmetic, and its conversions to
 * and from floating-point seconds. Text cases are table rows that pass through debug(), which runs
 * a Formatter over a string sink, and a few more go through format strings. The arithmetic cases
 * take their expected results from as_nanos() in 128 bits, so they rest on that accessor, which is
 * checked separately against fixed numbers. Panics are caught by the support helpers and compared
 * by message. The tests share no mutable state and can run in any order.
 */
#include "core/src/time/duration.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace vesk;
using core::fmt::Alignment;
using core::fmt::FormattingOptions;
using core::time::TryFromFloatSecsError;
using core::time::TryFromFloatSecsErrorKind;

namespace {

constexpr u64 U64_MAX = ::std::numeric_limits<u64>::max();

::std::string debug(const Duration& d, FormattingOptions options) {
  // Calls the Debug implementation directly with ready-made options, so a failing row points at
  // the formatting of Duration and not at the parsing of a format string.
  vesk::testing::StringSink sink;
  core::fmt::Formatter f(sink, options);
  const auto result = core::fmt::Debug<Duration>::fmt(d, f);
  // An error becomes a marker text that no row expects, so a failed write shows up as a mismatch
  // instead of passing with partial output.
  if (result.is_err()) return "<fmt::Error>";
  return sink.out;
}

// Both helpers start from default options and set one of them. A row that needs width and
// precision together chains set_precision onto width(), because calling the two helpers separately
// would give two unrelated option sets.
FormattingOptions precision(u16 p) { return FormattingOptions{}.set_precision(p); }
FormattingOptions width(u16 w) { return FormattingOptions{}.set_width(w); }

struct DebugRow {
  Duration duration;
  FormattingOptions options;
  const char* expected;
};

// Unit choice, fraction digits, half-to-even rounding with its carries,
// precision beyond nine digits, the plus flag, and padding by characters.
TEST(DurationDebug, Table) {
  // Two rows show the tie rule: 1.005 s at two digits lies midway between 1.00 and 1.01 and goes
  // to the even 1.00, while 1.015 s goes up to 1.02. MAX at precision 0 rounds to 2^64, one more
  // than a u64 holds, so the integer part cannot be carried in 64 bits. Without an alignment the
  // padding goes after the text; centred in nine columns, the five spare ones around "1.5s" split
  // as two before and three after.
  const DebugRow rows[] = {
      {Duration(1, 500'000'000), {}, "1.5s"},
      {Duration::from_nanos(1'000'001), {}, "1.000001ms"},
      {Duration::from_nanos(999), {}, "999ns"},
      {Duration::from_secs(2), precision(2), "2.00s"},
      {Duration(1, 5'000'000), precision(2), "1.00s"},
      {Duration(1, 15'000'000), precision(2), "1.02s"},
      {Duration::ZERO, {}, "0ns"},
      {Duration::from_millis(1), {}, "1ms"},
      {Duration::from_nanos(1'500), {}, "1.5\u00B5s"},
      {Duration::MAX, precision(0), "18446744073709551616s"},
      {Duration(1, 500'000'000), width(10), "1.5s      "},
      // The largest value in full, and rounding that carries through every
      // digit into the integer part.
      {Duration::MAX, {}, "18446744073709551615.999999999s"},
      {Duration::MAX, precision(9), "18446744073709551615.999999999s"},
      {Duration::MAX, precision(8), "18446744073709551616.00000000s"},
      {Duration(1, 999'999'999), precision(3), "2.000s"},
      {Duration::from_micros(999'999), precision(2), "1000.00ms"},
      // Ties with no digit emitted go by the integer part's parity.
      {Duration(1, 500'000'000), precision(0), "2s"},
      {Duration(2, 500'000'000), precision(0), "2s"},
      {Duration(3, 500'000'000), precision(0), "4s"},
      {Duration(1, 250'000'000), precision(1), "1.2s"},
      {Duration(1, 350'000'000), precision(1), "1.4s"},
      {Duration(1, 250'000'001), precision(1), "1.3s"},
      {Duration(1, 249'999'999), precision(1), "1.2s"},
      {Duration::from_nanos(1'005'000), precision(2), "1.00ms"},
      {Duration::from_nanos(1'015'000), precision(2), "1.02ms"},
      {Duration::from_nanos(2'500), precision(0), "2\u00B5s"},
      {Duration::from_nanos(999'500), precision(0), "1000\u00B5s"},
      // A precision over nine pads with zeros; nanoseconds have no
      // fraction but still take the point and the zeros.
      {Duration(1, 500'000'000), precision(12), "1.500000000000s"},
      {Duration::from_nanos(999), precision(2), "999.00ns"},
      {Duration::from_secs(1), precision(3), "1.000s"},
      {Duration(1, 1), {}, "1.000000001s"},
      {Duration::from_nanos(999'999), {}, "999.999\u00B5s"},
      {Duration::from_secs(60), {}, "60s"},
      // Padding: alignment, fill, "µs" as two characters, the plus sign,
      // the precision's digits, and a width the text already reaches.
      {Duration(1, 500'000'000), width(8).align(Alignment::Right), "    1.5s"},
      {Duration(1, 500'000'000), width(9).align(Alignment::Center), "  1.5s   "},
      {Duration(1, 500'000'000), width(9).align(Alignment::Center).fill(Char::from_u32(U'*').unwrap()), "**1.5s***"},
      {Duration::from_nanos(1'500), width(8), "1.5\u00B5s   "},
      {Duration::from_nanos(1'500), width(8).align(Alignment::Right).fill(Char::from_u32(U'\u00E9').unwrap()),
       "\u00E9\u00E9\u00E91.5\u00B5s"},
      {Duration::from_secs(2), width(8).set_precision(u16{2}), "2.00s   "},
      {Duration(1, 500'000'000),
       width(10).set_precision(u16{3}).align(Alignment::Right).set_flag(core::fmt::flags::SIGN_PLUS, true),
       "   +1.500s"},
      {Duration(1, 500'000'000), width(2), "1.5s"},
      {Duration(1, 500'000'000), width(4), "1.5s"},
      {Duration::MAX, width(25).set_precision(u16{0}).align(Alignment::Right), "    18446744073709551616s"},
      {Duration::from_nanos(7), FormattingOptions{}.set_flag(core::fmt::flags::SIGN_PLUS, true), "+7ns"},
  };
  for (const DebugRow& row : rows) {
    // The rows carry no line number, so the seconds and nanoseconds in the message are what
    // identifies a failing one. EXPECT lets the remaining rows run.
    EXPECT_EQ(debug(row.duration, row.options), row.expected)
        << "secs " << row.duration.as_secs() << " nanos " << row.duration.subsec_nanos();
  }
}

// The same text through format strings, where the engine resolves the
// options and the counts.
TEST(DurationDebug, ThroughFormatStrings) {
  const Duration d(1, 500'000'000);
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(d)), "1.5s");
  EXPECT_EQ(vesk::testing::format(format_args<"[{:>8.2?}]">(d)), "[   1.50s]");
  // "+1.5s" takes five of the nine columns, so the centred text gets two spaces on each side; the
  // sign counts towards the width.
  EXPECT_EQ(vesk::testing::format(format_args<"[{:^+9?}]">(d)), "[  +1.5s  ]");
  // Width and precision come from arguments 1 and 2, counted from zero with the duration as 0.
  // Precision 4 gives "1.5000s", seven characters, and the width of 9 adds two dashes after it.
  EXPECT_EQ(vesk::testing::format(format_args<"[{:-<1$.2$?}]">(d, usize{9}, usize{4})), "[1.5000s--]");
}

TEST(DurationDebug, SinkFailureIsReported) {
  for (int budget = 0; budget < 4; ++budget) {
    vesk::testing::FailingSink sink(budget);
    // Duration(1, 5) at precision 3 is "1.000s", six characters right-aligned in twelve, so fill
    // has to be written before the number as well as the number itself. A sink failure must come
    // back from fmt for each of these budgets and not be swallowed.
    core::fmt::Formatter f(sink, width(12).set_precision(u16{3}).align(Alignment::Right));
    EXPECT_TRUE(core::fmt::Debug<Duration>::fmt(Duration(1, 5), f).is_err()) << "budget " << budget;
  }
}

TEST(Duration, ConstructorsAndAccessors) {
  // The nanosecond argument may exceed one second: 2'500'000'123 carries 2 into the seconds,
  // giving 7, and leaves 500'000'123.
  const Duration d(5, 2'500'000'123);
  EXPECT_EQ(d.as_secs(), 7u);
  EXPECT_EQ(d.subsec_nanos(), 500'000'123u);
  // The coarser accessors truncate: 500'000'123 ns is 500'000 whole microseconds, and the last 123
  // ns are dropped.
  EXPECT_EQ(d.subsec_micros(), 500'000u);
  EXPECT_EQ(d.subsec_millis(), 500u);
  EXPECT_EQ(d.as_millis(), 7'500u);
  EXPECT_EQ(d.as_micros(), 7'500'000u);
  EXPECT_EQ(d.as_nanos(), 7'500'000'123u);
  EXPECT_EQ(Duration::from_millis(1'234), Duration(1, 234'000'000));
  EXPECT_EQ(Duration::from_micros(1'234'567), Duration(1, 234'567'000));
  EXPECT_EQ(Duration::from_nanos(U64_MAX), Duration(U64_MAX / 1'000'000'000, U64_MAX % 1'000'000'000));
  // The cast must come before the multiplication, otherwise the product would be computed in 64
  // bits and wrap.
  EXPECT_EQ(Duration::MAX.as_nanos(), static_cast<u128>(U64_MAX) * 1'000'000'000 + 999'999'999);
  EXPECT_TRUE(Duration::ZERO.is_zero());
  EXPECT_FALSE(Duration::NANOSECOND.is_zero());
  // MAX.as_nanos() is the largest count that converts back; one nanosecond more needs a second
  // that u64 cannot hold, so the result is none.
  EXPECT_EQ(Duration::checked_from_nanos_u128(Duration::MAX.as_nanos()).unwrap(), Duration::MAX);
  EXPECT_TRUE(Duration::checked_from_nanos_u128(Duration::MAX.as_nanos() + 1).is_none());
  // Ordered by seconds, then nanoseconds.
  EXPECT_LT(Duration(1, 999'999'999), Duration(2, 0));
  EXPECT_LT(Duration(2, 0), Duration(2, 1));
  EXPECT_DOUBLE_EQ(Duration(1, 500'000'000).as_secs_f64(), 1.5);
  EXPECT_FLOAT_EQ(Duration(1, 500'000'000).as_secs_f32(), 1.5f);
  EXPECT_DOUBLE_EQ(Duration(1, 500'000'000).as_millis_f64(), 1500.0);
}

TEST(Duration, NewOverflowPanicsAtTheCaller) {
  // The nanoseconds amount to exactly one second, and carrying it into a seconds count already at
  // U64_MAX is what overflows.
  const vesk::testing::Caught caught = vesk::testing::catch_panic([] { (void)Duration(U64_MAX, 1'000'000'000); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(caught.message, "overflow in Duration::new");
  // The report has to name this test file, which shows that the panic location is the caller's.
  // The path is spelled out here, so moving the file means changing this string too.
  EXPECT_NE(caught.report.find("tests/core/time/duration_test.cpp"), ::std::string::npos) << caught.report;
  // One below the overflow still fits.
  EXPECT_EQ(Duration(U64_MAX - 1, 1'999'999'999), Duration::MAX);
}

// Every operation against the same sums computed on whole nanoseconds in
// 128 bits, over values near the edges and a spread in between.
TEST(Duration, ArithmeticMatchesNanosecondArithmetic) {
  // The edge values are chosen to meet exactly: (U64_MAX - 1, 999'999'999) plus (1, 0) is MAX and
  // still fits, while adding (1, 1) to it is one nanosecond too many.
  const Duration values[] = {
      Duration::ZERO,
      Duration::NANOSECOND,
      Duration(0, 999'999'999),
      Duration(1, 0),
      Duration(1, 1),
      Duration(3, 500'000'000),
      Duration(U64_MAX / 2, 123),
      Duration(U64_MAX, 0),
      Duration(U64_MAX - 1, 999'999'999),
      Duration::MAX,
      Duration(4'294'967'295, 999'999'999),
  };
  // Zero covers both the zero product and the refused division. The largest factor times the
  // (4'294'967'295, 999'999'999) entry stays just under 2^64 - 2^32 seconds, so it must succeed,
  // whereas the same factor overflows for MAX.
  const u32 factors[] = {0, 1, 2, 3, 7, 1'000'000'000, 4'294'967'295u};
  // This bound decides which branch each case takes. The reference sums and products cannot wrap
  // themselves: MAX is about 1.8e28 ns, and even times 4'294'967'295 that is about 7.9e37, below
  // the 3.4e38 limit of u128.
  const u128 max_nanos = Duration::MAX.as_nanos();
  for (const Duration& a : values) {
    for (const Duration& b : values) {
      const u128 sum = a.as_nanos() + b.as_nanos();
      const Option<Duration> added = a.checked_add(b);
      if (sum > max_nanos) {
        EXPECT_TRUE(added.is_none());
        EXPECT_EQ(a.saturating_add(b), Duration::MAX);
      } else {
        // ASSERT ends the test here, so an empty option is never dereferenced below. The plain
        // operator is used only in this branch, because it panics when the sum does not fit.
        ASSERT_TRUE(added.is_some());
        EXPECT_EQ(added->as_nanos(), sum);
        EXPECT_EQ(a + b, *added);
      }
      const Option<Duration> subtracted = a.checked_sub(b);
      // The order is tested before subtracting because the reference values are unsigned and would
      // wrap. Equal durations take the other branch and must give zero, not none.
      if (a.as_nanos() < b.as_nanos()) {
        EXPECT_TRUE(subtracted.is_none());
        EXPECT_EQ(a.saturating_sub(b), Duration::ZERO);
        EXPECT_EQ(a.abs_diff(b).as_nanos(), b.as_nanos() - a.as_nanos());
      } else {
        ASSERT_TRUE(subtracted.is_some());
        EXPECT_EQ(subtracted->as_nanos(), a.as_nanos() - b.as_nanos());
        EXPECT_EQ(a - b, *subtracted);
        EXPECT_EQ(a.abs_diff(b), *subtracted);
      }
    }
    for (const u32 k : factors) {
      // The product can exceed 128 bits only for factors we do not use.
      const u128 product = a.as_nanos() * k;
      const Option<Duration> multiplied = a.checked_mul(k);
      if (product > max_nanos) {
        EXPECT_TRUE(multiplied.is_none()) << a.as_secs() << " * " << k;
        EXPECT_EQ(a.saturating_mul(k), Duration::MAX);
      } else {
        ASSERT_TRUE(multiplied.is_some()) << a.as_secs() << " * " << k;
        EXPECT_EQ(multiplied->as_nanos(), product);
        // The scalar stands on the left here, which covers that operand order of the operator.
        EXPECT_EQ(k * a, *multiplied);
      }
      const Option<Duration> divided = a.checked_div(k);
      // A zero factor stays out of the other branch, where both the reference division and the /
      // operator would divide by zero.
      if (k == 0) {
        EXPECT_TRUE(divided.is_none());
      } else {
        ASSERT_TRUE(divided.is_some());
        // Division truncates to whole nanoseconds: 1'000'000'001 ns divided by 2 is 500'000'000.
        EXPECT_EQ(divided->as_nanos(), a.as_nanos() / k) << a.as_secs() << " / " << k;
        EXPECT_EQ(a / k, *divided);
      }
    }
  }
}

TEST(Duration, OperatorsPanicWithTheirMessages) {
  // Lambdas without captures convert to plain function pointers, so each row can hold its
  // statement without a wrapper type.
  const struct {
    void (*statement)();
    const char* message;
  } rows[] = {
      {[] { (void)(Duration::MAX + Duration::NANOSECOND); }, "overflow when adding durations"},
      {[] { (void)(Duration::ZERO - Duration::NANOSECOND); }, "overflow when subtracting durations"},
      {[] { (void)(Duration::MAX * 2); }, "overflow when multiplying duration by scalar"},
      {[] { (void)(Duration::SECOND / 0); }, "divide by zero error when dividing duration by scalar"},
      {[] {
         Duration d = Duration::MAX;
         d += Duration::NANOSECOND;
       },
       "overflow when adding durations"},
      {[] {
         // The seconds alone subtract to zero; it is the single nanosecond that makes the result
         // negative, so the borrow has to be checked as well.
         Duration d = Duration(1, 0);
         d -= Duration(1, 1);
       },
       "overflow when subtracting durations"},
  };
  for (const auto& row : rows) {
    const vesk::testing::Caught caught = vesk::testing::catch_panic(row.statement);
    EXPECT_TRUE(caught.panicked) << row.message;
    EXPECT_EQ(caught.message, row.message);
  }
  VESK_EXPECT_PANIC(Duration::MAX * 2, "overflow when multiplying duration by scalar");
}

// A row uses either expected or kind, depending on ok. Successful rows still fill in Negative as
// the kind, but it is not read.
struct FloatRow {
  double secs;
  bool ok;
  Duration expected;
  TryFromFloatSecsErrorKind kind;
};

// Exact rounding to the nanosecond, ties to even (1/1024 s is 976562.5 ns,
// 3/1024 s is 2929687.5 ns), carries into the seconds, and the errors.
TEST(DurationFloat, TryFromSecs) {
  constexpr auto Negative = TryFromFloatSecsErrorKind::Negative;
  constexpr auto Overflow = TryFromFloatSecsErrorKind::OverflowOrNan;
  // The sign counts only after rounding: -0.4e-9 becomes zero and succeeds, while -1e-9 is an
  // error. 18446744073709549568.0 is the last double below 2^64 and fits, and 2^64 itself does
  // not. Negative infinity is reported as negative, but a NaN with its sign set is still
  // OverflowOrNan. 123456789.123456789 ends in 791 because doubles of that size are about 15 ns
  // apart.
  const FloatRow rows[] = {
      {1.5, true, Duration(1, 500'000'000), Negative},
      {0.0, true, Duration::ZERO, Negative},
      {-0.0, true, Duration::ZERO, Negative},
      {1e-9, true, Duration::NANOSECOND, Negative},
      {1.0 / 1024, true, Duration::from_nanos(976'562), Negative},
      {3.0 / 1024, true, Duration::from_nanos(2'929'688), Negative},
      {0.4e-9, true, Duration::ZERO, Negative},
      {-0.4e-9, true, Duration::ZERO, Negative},
      {::std::numeric_limits<double>::denorm_min(), true, Duration::ZERO, Negative},
      {1.0 - 1e-12, true, Duration::SECOND, Negative},
      {123456789.123456789, true, Duration(123456789, 123'456'791), Negative},
      {18446744073709549568.0, true, Duration::from_secs(18446744073709549568u), Negative},
      {4503599627370495.5, true, Duration(4503599627370495, 500'000'000), Negative},
      {18446744073709551616.0, false, {}, Overflow},
      {1e300, false, {}, Overflow},
      {::std::numeric_limits<double>::infinity(), false, {}, Overflow},
      {::std::numeric_limits<double>::quiet_NaN(), false, {}, Overflow},
      {-::std::numeric_limits<double>::quiet_NaN(), false, {}, Overflow},
      {-1.0, false, {}, Negative},
      {-1e-9, false, {}, Negative},
      {-1e300, false, {}, Negative},
      {-::std::numeric_limits<double>::infinity(), false, {}, Negative},
  };
  for (const FloatRow& row : rows) {
    const auto result = Duration::try_from_secs_f64(row.secs);
    // This must hold before value() or error() is read, since the result carries only one of the
    // two.
    ASSERT_EQ(result.is_ok(), row.ok) << row.secs;
    if (row.ok)
      EXPECT_EQ(result.value(), row.expected)
          << row.secs << ": " << result.value().as_secs() << " s " << result.value().subsec_nanos() << " ns";
    else
      EXPECT_EQ(result.error().kind(), row.kind) << row.secs;
  }
  // 0.1f is 0.100000001490116119384765625 exactly.
  EXPECT_EQ(Duration::try_from_secs_f32(0.1f).value(), Duration::from_nanos(100'000'001));
  EXPECT_EQ(Duration::try_from_secs_f32(1.5f).value(), Duration(1, 500'000'000));
  EXPECT_EQ(Duration::try_from_secs_f32(-2.0f).error().kind(), Negative);
  // The literal is slightly below 2^64, but floats there are 2^40 apart, so it rounds to 2^64
  // exactly and is out of range.
  EXPECT_EQ(Duration::try_from_secs_f32(1.8446744e19f).error().kind(), Overflow);
}

// Every whole number of milliseconds below 100 s survives the round trip
// through its double.
TEST(DurationFloat, RoundTripsThroughSeconds) {
  // The step of 7 shares no factor with 1000, so all the millisecond fractions of a second come up
  // while only 14'286 values are tried.
  for (u64 ms = 0; ms < 100'000; ms += 7) {
    const Duration d = Duration::from_millis(ms);
    // Most of these fractions have no exact double, but below 100 s the error is far smaller than
    // half a nanosecond, so rounding to the nearest one restores the original.
    EXPECT_EQ(Duration::from_secs_f64(d.as_secs_f64()), d) << ms;
  }
  const Duration d(3, 0);
  EXPECT_EQ(d.mul_f64(1.5), Duration(4, 500'000'000));
  EXPECT_EQ(d.div_f64(4.0), Duration(0, 750'000'000));
  EXPECT_EQ(d.mul_f32(0.5f), Duration(1, 500'000'000));
  EXPECT_DOUBLE_EQ(d.div_duration_f64(Duration::from_millis(1'500)), 2.0);
  EXPECT_FLOAT_EQ(d.div_duration_f32(Duration::from_millis(750)), 4.0f);
}

TEST(DurationFloat, ErrorsPanicAndDisplay) {
  const vesk::testing::Caught negative = vesk::testing::catch_panic([] { (void)Duration::from_secs_f64(-1.0); });
  EXPECT_EQ(negative.message, "cannot convert float seconds to Duration: value is negative");
  const vesk::testing::Caught nan = vesk::testing::catch_panic([] { (void)Duration::from_secs_f32(NAN); });
  EXPECT_EQ(nan.message, "cannot convert float seconds to Duration: value is either too big or NaN");
  // Multiplying by a float reports the conversion message, unlike the integer operator, whose
  // overflow has its own text.
  const vesk::testing::Caught product = vesk::testing::catch_panic([] { (void)Duration::MAX.mul_f64(2.0); });
  EXPECT_EQ(product.message, "cannot convert float seconds to Duration: value is either too big or NaN");

  const TryFromFloatSecsError error(TryFromFloatSecsErrorKind::Negative);
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(error)),
            "cannot convert float seconds to Duration: value is negative");
  // Through the padding operation: precision cuts, width pads.
  EXPECT_EQ(vesk::testing::format(format_args<"[{:.6}]">(error)), "[cannot]");
  // The text is first cut to "cann" and then padded with six spaces to ten columns; the width
  // applies to what the precision leaves.
  EXPECT_EQ(vesk::testing::format(format_args<"[{:>10.4}]">(error)), "[      cann]");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(error)), "TryFromFloatSecsError { kind: Negative }");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(TryFromFloatSecsError(TryFromFloatSecsErrorKind::OverflowOrNan))),
            "TryFromFloatSecsError { kind: OverflowOrNan }");
}

} // namespace

// The reporters of failed checks: each one's exact message, and the caller's
// line in the report. The checks that must not unwind abort the process, so
// they run in a child (tests/programs/nounwind_checks.cpp).

#include "alloc/src/sync/arc_overflow.h"
#include "core/src/cell/panics.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/option/option.h"
#include "core/src/panicking/assert_failed.h"
#include "core/src/panicking/panicking.h"
#include "core/src/result/result.h"
#include "support/child.h"
#include "support/report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

namespace {

using namespace vesk;
using core::panicking::AssertKind;
using vesk::testing::ReportCase;
namespace pc = core::panicking::panic_const;

// A macro, so `Location::caller()` is written out at each place of use, on the same source line as
// that row's `__LINE__`. A helper function would move the call to the helper's own line.
#define HERE Location::caller()

// clang-format off
TEST(Reporters, LanguageChecksPanicWithTheirFixedMessages) {
  // A row pairs `__LINE__` with a lambda that fails and the exact message. The two have to stay on
  // one source line: if a row were wrapped, `__LINE__` and the call could fall on different lines
  // and the expected line would no longer fit. That is why the rows run past the usual width with
  // the formatter switched off.
  const ReportCase cases[] = {
      {__LINE__, [] { pc::panic_const_add_overflow(HERE); }, "attempt to add with overflow"},
      {__LINE__, [] { pc::panic_const_sub_overflow(HERE); }, "attempt to subtract with overflow"},
      {__LINE__, [] { pc::panic_const_mul_overflow(HERE); }, "attempt to multiply with overflow"},
      {__LINE__, [] { pc::panic_const_div_overflow(HERE); }, "attempt to divide with overflow"},
      {__LINE__, [] { pc::panic_const_rem_overflow(HERE); }, "attempt to calculate the remainder with overflow"},
      {__LINE__, [] { pc::panic_const_neg_overflow(HERE); }, "attempt to negate with overflow"},
      {__LINE__, [] { pc::panic_const_shl_overflow(HERE); }, "attempt to shift left with overflow"},
      {__LINE__, [] { pc::panic_const_shr_overflow(HERE); }, "attempt to shift right with overflow"},
      {__LINE__, [] { pc::panic_const_div_by_zero(HERE); }, "attempt to divide by zero"},
      {__LINE__, [] { pc::panic_const_rem_by_zero(HERE); }, "attempt to calculate the remainder with a divisor of zero"},
      {__LINE__, [] { pc::panic_const_coroutine_resumed(HERE); }, "coroutine resumed after completion"},
      {__LINE__, [] { pc::panic_const_coroutine_resumed_panic(HERE); }, "coroutine resumed after panicking"},
      {__LINE__, [] { pc::panic_const_coroutine_resumed_drop(HERE); }, "coroutine resumed after async drop"},
      {__LINE__, [] { pc::panic_const_async_fn_resumed(HERE); }, "`async fn` resumed after completion"},
      {__LINE__, [] { pc::panic_const_async_fn_resumed_panic(HERE); }, "`async fn` resumed after panicking"},
      {__LINE__, [] { pc::panic_const_async_fn_resumed_drop(HERE); }, "`async fn` resumed after async drop"},
      {__LINE__, [] { pc::panic_const_async_gen_fn_resumed(HERE); }, "`async gen fn` resumed after completion"},
      {__LINE__, [] { pc::panic_const_async_gen_fn_resumed_panic(HERE); }, "`async gen fn` resumed after panicking"},
      {__LINE__, [] { pc::panic_const_async_gen_fn_resumed_drop(HERE); }, "`async gen fn` resumed after async drop"},
      {__LINE__, [] { pc::panic_const_gen_fn_none(HERE); }, "`gen fn` should just keep returning `None` after completion"},
      {__LINE__, [] { pc::panic_const_gen_fn_none_panic(HERE); }, "`gen fn` should just keep returning `None` after panicking"},
      {__LINE__, [] { pc::panic_const_gen_fn_none_drop(HERE); }, "`gen fn` resumed after async drop"},
  };
  VESK_EXPECT_REPORTS(cases);
}

// The library's own checks reach the same reporters and keep the caller's
// line through Option and Result.
TEST(Reporters, UnwrapAndExpect) {
  // `unwrap` and `expect` are given no location here, while the last two rows pass one. An `Err`
  // payload follows the text after a colon in its debug form, so the string gains outer quotes and
  // its inner ones are escaped, and -3 gives `reading the count: -3`. `None` has no payload, so
  // `expect` prints its message alone. The last row holds that braces in a message are plain text
  // and not a placeholder.
  const ReportCase cases[] = {
      {__LINE__, [] { (void)Option<int>().unwrap(); }, "called `Option::unwrap()` on a `None` value"},
      {__LINE__, [] { (void)Option<int>().expect("a port number"); }, "a port number"},
      {__LINE__, [] { (void)Result<int, Str>(Err(Str("no \"digits\""))).unwrap(); }, "called `Result::unwrap()` on an `Err` value: \"no \\\"digits\\\"\""},
      {__LINE__, [] { (void)Result<int, int>(Err(-3)).expect("reading the count"); }, "reading the count: -3"},
      {__LINE__, [] { core::option::unwrap_failed(HERE); }, "called `Option::unwrap()` on a `None` value"},
      {__LINE__, [] { core::option::expect_failed("{} is no placeholder", HERE); }, "{} is no placeholder"},
  };
  VESK_EXPECT_REPORTS(cases);
}

TEST(Reporters, AssertionsInTheirThreeLineForm) {
  // A null last argument leaves the first line at `failed`; otherwise the formatted message
  // follows a colon, as in `failed: after 3 tries`. Operands appear in debug form, so a tab shows
  // as `\t` inside quotes. The pattern given to `assert_matches_failed` is source text and is
  // printed as it stands: `Some(_)` gets no quotes, though the string `q` on the left does. `left`
  // is indented by two spaces and `right` by one, which lines up the colons.
  const ReportCase cases[] = {
      {__LINE__, [] { core::panicking::assert_failed(AssertKind::Eq, 1, 2, nullptr); }, "assertion `left == right` failed\n  left: 1\n right: 2"},
      {__LINE__, [] { core::panicking::assert_failed(AssertKind::Ne, Str("a\tb"), Str("a\tb"), nullptr); }, "assertion `left != right` failed\n  left: \"a\\tb\"\n right: \"a\\tb\""},
      {__LINE__, [] { const int tries = 3; const auto m = format_args<"after {} tries">(tries); const core::fmt::Arguments a = m; core::panicking::assert_failed(AssertKind::Eq, 7u, 8u, &a); }, "assertion `left == right` failed: after 3 tries\n  left: 7\n right: 8"},
      {__LINE__, [] { core::panicking::assert_matches_failed(9, "1..=3 | \"x\"", nullptr); }, "assertion `left matches right` failed\n  left: 9\n right: 1..=3 | \"x\""},
      {__LINE__, [] { const core::fmt::Arguments a = core::fmt::Arguments::from_str("odd"); core::panicking::assert_matches_failed(Str("q"), "Some(_)", &a); }, "assertion `left matches right` failed: odd\n  left: \"q\"\n right: Some(_)"},
  };
  VESK_EXPECT_REPORTS(cases);
}

TEST(Reporters, CellsAndSharedCounters) {
  // These reporters take a location and nothing else, so there is no value to format and the whole
  // message is fixed.
  const ReportCase cases[] = {
      {__LINE__, [] { core::cell::panic_already_borrowed(HERE); }, "RefCell already borrowed"},
      {__LINE__, [] { core::cell::panic_already_mutably_borrowed(HERE); }, "RefCell already mutably borrowed"},
      {__LINE__, [] { core::cell::lazy::panic_poisoned(HERE); }, "LazyCell instance has previously been poisoned"},
      {__LINE__, [] { alloc::sync::panic_arc_overflow(HERE); }, "Arc counter overflow"},
  };
  VESK_EXPECT_REPORTS(cases);
}
// clang-format on

// The non-unwinding checks: the hook's report at the location given, then
// the abort. Each case in the helper program passes a location of its own.
TEST(Reporters, NonUnwindingChecksReportAndAbort) {
  // The number in parentheses differs from run to run, so it is matched as digits. The parentheses
  // themselves are escaped because they are literal text here and would otherwise form a group.
  const ::std::string report = "\nthread 'main' \\([0-9]+\\) panicked at ";
  const ::std::string tail = "\nnote: run with `VESK_BACKTRACE=1` environment variable to display a backtrace\n"
                             "thread caused non-unwinding panic. aborting.\n";
  // The name is both the child's argument and the label in a failure. Rows differ in line and
  // column, so a report from the wrong case cannot match. The numbers sit at the edges of
  // formatting: 0xdead000000000000beef does not fit in 64 bits, and printing its two halves
  // without padding would give 0xdeadbeef; zero must still print one digit.
  const struct {
    const char* name;
    ::std::string where_and_message; // a regular expression without special characters
  } cases[] = {
      {"null_pointer", "checks.vsk:11:5:\nnull pointer dereference occurred"},
      {"null_reference", "checks.vsk:12:7:\nnull reference produced"},
      {"misaligned",
       "checks.vsk:13:9:\nmisaligned pointer dereference: address must be a multiple of 0x8 but is 0x7ffd1003"},
      {"misaligned_top", "checks.vsk:14:1:\nmisaligned pointer dereference: address must be a multiple of 0x1000 but "
                         "is 0xffffffffffffffff"},
      {"invalid_enum", "checks.vsk:15:2:\ntrying to construct an enum from an invalid value 0xdead000000000000beef"},
      {"invalid_enum_max",
       "checks.vsk:16:3:\ntrying to construct an enum from an invalid value 0xffffffffffffffffffffffffffffffff"},
      {"invalid_enum_zero", "checks.vsk:17:4:\ntrying to construct an enum from an invalid value 0x0"},
  };
  // The list names `PATH` alone. `VESK_BACKTRACE`, the variable that the expected note speaks of,
  // is left out of it.
  const ::std::vector<::std::string> env{"PATH=/usr/bin:/bin"};
  for (const auto& c : cases) {
    // One child per case, since a process that has aborted cannot go on to the next.
    const vesk::testing::ChildResult result = vesk::testing::run_program("nounwind_checks", {c.name}, &env);
    // `EXPECT` rather than `ASSERT`, so a failing case does not keep the later ones from running.
    EXPECT_TRUE(result.killed_by(SIGABRT)) << c.name << ": status " << result.status;
    // `regex_match` has to cover the whole of stderr, so stray output before the report or after
    // the abort line fails the case. `regex_search` would let it pass.
    EXPECT_TRUE(::std::regex_match(result.err, ::std::regex(report + c.where_and_message + tail)))
        << c.name << ": stderr was\n"
        << result.err;
  }
}

// The location a program captures itself reaches the report unchanged.
TEST(Reporters, NonUnwindingChecksReportTheCapturedLine) {
  const ::std::vector<::std::string> env{"PATH=/usr/bin:/bin"};
  // This case prints the line it captured, and the test reads the number from there. Edits that
  // shift lines in the helper program therefore need no change here.
  const vesk::testing::ChildResult result = vesk::testing::run_program("nounwind_checks", {"caller_location"}, &env);
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
  ::std::smatch line;
  // `ASSERT`, because the next check uses `line[1]`, which holds nothing after a failed search.
  // The match refers into `result.err`, so that string has to outlive it.
  ASSERT_TRUE(::std::regex_search(result.err, line, ::std::regex("^line ([0-9]+)\n"))) << result.err;
  // A search this time, because stderr also holds the `line` text read above. The line must agree
  // exactly, while any column is accepted. The address 0x2a is 42, which leaves 2 when divided by
  // 4.
  EXPECT_TRUE(::std::regex_search(
      result.err, ::std::regex(" panicked at tests/programs/nounwind_checks.cpp:" + line[1].str() +
                               ":[0-9]+:\nmisaligned pointer dereference: address must be a multiple of 0x4 but is "
                               "0x2a\n")))
      << result.err;
}

// A non-unwinding check cannot be caught: even inside a catch point the
// process ends after the report.
TEST(Reporters, NonUnwindingChecksIgnoreCatchPoints) {
  const ::std::vector<::std::string> env{"PATH=/usr/bin:/bin"};
  const vesk::testing::ChildResult result = vesk::testing::run_program("nounwind_checks", {"inside_catch"}, &env);
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
  // A plain substring search, so text around the report does not matter here; the location 18:1
  // belongs to this case and to none in the table above.
  EXPECT_NE(result.err.find("checks.vsk:18:1:\nnull pointer dereference occurred\n"), ::std::string::npos)
      << result.err;
  // The word must be missing from all of stderr, so a run that prints it fails even if it aborts
  // afterwards.
  EXPECT_EQ(result.err.find("caught"), ::std::string::npos) << result.err;
}

} // namespace

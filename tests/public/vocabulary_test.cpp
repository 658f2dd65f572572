// Option and Result as a C++ programmer expects them: checked value() and
// error() that report the caller's line, unchecked * and ->, the
// combinators, and VESK_TRY converting errors.

#include "vesk/io.h"
#include "vesk/parse.h"
#include "vesk/prelude.h"

#include "support/report.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk::prelude;

namespace {

using vesk::num::ParseIntError;

// Nearly all the tests get a Result by parsing a short string through parsed: "5" gives an Ok, "x"
// an Err of kind InvalidDigit. From there they provoke the report for asking the wrong side, read
// the right side, or chain combinators. The error-conversion test instead sends bytes through
// three small functions that leave early through VESK_TRY. The last test formats literals, char
// arrays and single chars, comparing whole output strings.
std::string text(const String& s) { return std::string(s.as_str().char_data(), s.len()); }

struct NoDebug {
  int value;
};

Result<int, ParseIntError> parsed(Str s) { return vesk::num::from_str<int>(s); }

TEST(CheckedAccess, ReportsTheWrongSideAtTheCallersLine) {
  // Each row keeps __LINE__ and the failing call on one source line, since that number stands for
  // the line the report must name. Wrapping a row between the two would make the expected line
  // wrong. A Result's report appends the held value after a colon, as in "wanted an error: 5",
  // while an empty Option has nothing to append.
  static const vesk::testing::ReportCase cases[] = {
      {__LINE__, [] { (void)parsed("x").value(); },
       "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: InvalidDigit }"},
      {__LINE__, [] { (void)parsed("5").error(); }, "called `Result::unwrap_err()` on an `Ok` value: 5"},
      {__LINE__, [] { (void)parsed("5").unwrap_err(); }, "called `Result::unwrap_err()` on an `Ok` value: 5"},
      {__LINE__, [] { (void)parsed("5").expect_err("wanted an error"); }, "wanted an error: 5"},
      // A held type without Debug: the message alone.
      {__LINE__, [] { (void)Result<NoDebug, ParseIntError>(Ok(NoDebug{1})).error(); },
       "called `Result::unwrap_err()` on an `Ok` value"},
      {__LINE__, [] { (void)Result<void, ParseIntError>(Ok()).error(); },
       "called `Result::unwrap_err()` on an `Ok` value: ()"},
      {__LINE__, [] { (void)vesk::io::Result<void>(Ok()).error(); },
       "called `Result::unwrap_err()` on an `Ok` value: ()"},
      {__LINE__, [] { (void)Option<int>().value(); }, "called `Option::unwrap()` on a `None` value"},
      {__LINE__, [] { (void)Option<const int&>().value(); }, "called `Option::unwrap()` on a `None` value"},
      {__LINE__, [] { (void)Option<const int&>().expect("no reference"); }, "no reference"},
      {__LINE__, [] { (void)std::move(Option<String>()).expect("no text"); }, "no text"},
  };
  VESK_EXPECT_REPORTS(cases);
}

TEST(CheckedAccess, RightSideAndUncheckedForms) {
  Result<String, ParseIntError> ok = Ok(String::from("abc"));
  EXPECT_EQ(ok.value().len(), 3u);
  EXPECT_EQ(ok->len(), 3u);
  EXPECT_EQ((*ok).len(), 3u);
  // Dereferencing an rvalue Result lets the String be moved out, so ok is not read after this
  // line.
  const String moved = *std::move(ok);
  EXPECT_EQ(text(moved), "abc");
  // Leading digits do not help: the whole text must be a number.
  EXPECT_EQ(parsed("7x").error().kind(), vesk::num::IntErrorKind::InvalidDigit);

  int target = 4;
  // The const applies to the Option, not to the int it refers to, so assigning through value()
  // writes to target.
  const Option<int&> ref = target;
  ref.value() = 5;
  EXPECT_EQ(target, 5);
  EXPECT_EQ(*ref, 5);
  Option<String> some = String::from("xy");
  EXPECT_EQ(some->len(), 2u);
}

TEST(Combinators, Result) {
  const auto twice = [](int v) { return v * 2; };
  EXPECT_EQ(*parsed("21").map(twice), 42);
  EXPECT_TRUE(parsed("z").map(twice).is_err());
  // map_err changes the error type to int here; an Ok value passes through untouched, as the next
  // check shows.
  EXPECT_EQ(parsed("z").map_err([](ParseIntError) { return 7; }).error(), 7);
  EXPECT_EQ(*parsed("3").map_err([](ParseIntError) { return 7; }), 3);

  // The explicit return type lets both returns become the same Result. Parsing "odd" is simply a
  // way to obtain a ParseIntError.
  const auto half = [](int v) -> Result<int, ParseIntError> {
    if (v % 2 != 0) return vesk::num::from_str<int>("odd");
    return Ok(v / 2);
  };
  EXPECT_EQ(*parsed("8").and_then(half), 4);
  // "9" parses, so this error comes from half and not from the parse.
  EXPECT_TRUE(parsed("9").and_then(half).is_err());
  // or_else calls its function only for an error: "q" is replaced by the parsed "1", while "2"
  // below stays 2.
  EXPECT_EQ(*parsed("q").or_else([](ParseIntError) { return parsed("1"); }), 1);
  EXPECT_EQ(*parsed("2").or_else([](ParseIntError) { return parsed("1"); }), 2);

  EXPECT_EQ(parsed("x").unwrap_or(-1), -1);
  EXPECT_EQ(parsed("6").unwrap_or(-1), 6);
  // Adding 100 proves that the function received the actual error and that its result was
  // returned.
  EXPECT_EQ(parsed("x").unwrap_or_else([](ParseIntError e) { return static_cast<int>(e.kind()) + 100; }),
            100 + static_cast<int>(vesk::num::IntErrorKind::InvalidDigit));
  EXPECT_TRUE(parsed("6").is_ok_and([](int v) { return v == 6; }));
  EXPECT_FALSE(parsed("6").is_ok_and([](int v) { return v == 5; }));
  // The predicate would accept anything, so false can only come from the missing value.
  EXPECT_FALSE(parsed("x").is_ok_and([](int) { return true; }));
  EXPECT_TRUE(parsed("x").is_err_and([](const ParseIntError&) { return true; }));

  EXPECT_EQ(parsed("4").ok(), Some(4));
  EXPECT_TRUE(parsed("x").ok().is_none());
  EXPECT_TRUE(parsed("4").err().is_none());
  EXPECT_TRUE(parsed("x").err().is_some());

  // Result<void, E>: map and and_then take no argument.
  Result<void, ParseIntError> done = Ok();
  // The star applies to the Result that map returns, not to done.
  EXPECT_EQ(*std::move(done).map([] { return 9; }), 9);
}

TEST(Combinators, Option) {
  // Both options are const and are used again and again below, so no combinator here may consume
  // or change them.
  const Option<int> five = 5;
  const Option<int> none = None;
  EXPECT_EQ(five.map([](int v) { return v + 1; }), Some(6));
  EXPECT_TRUE(none.map([](int v) { return v + 1; }).is_none());
  // An int and None have different types; the declared return type turns both into Option<int>.
  const auto positive = [](int v) -> Option<int> {
    if (v > 0) return v;
    return None;
  };
  EXPECT_EQ(five.and_then(positive), Some(5));
  EXPECT_TRUE(Option<int>(-1).and_then(positive).is_none());
  EXPECT_EQ(none.or_else([] { return Option<int>(3); }), Some(3));
  EXPECT_EQ(five.or_else([] { return Option<int>(3); }), Some(5));
  EXPECT_EQ(none.unwrap_or_else([] { return 8; }), 8);
  EXPECT_TRUE(five.is_some_and([](int v) { return v == 5; }));
  // The predicates here and in the next check answer the opposite of what is expected, so the
  // result must come from the option being empty.
  EXPECT_FALSE(none.is_some_and([](int) { return true; }));
  EXPECT_TRUE(none.is_none_or([](int) { return false; }));

  // ok_or turns a value into Ok and an empty option into Err with the given argument.
  const Result<int, Str> from_some = Option<int>(5).ok_or(Str("missing"));
  EXPECT_EQ(*from_some, 5);
  const Result<int, Str> from_none = Option<int>().ok_or(Str("missing"));
  EXPECT_EQ(from_none.error(), Str("missing"));
  EXPECT_EQ(Option<int>().ok_or_else([] { return 3; }).error(), 3);

  int target = 2;
  int fallback = 9;
  // Addresses are compared because equal values would not show that the reference itself, rather
  // than a copy, comes back.
  EXPECT_EQ(&Option<int&>(target).unwrap_or(fallback), &target);
  EXPECT_EQ(&Option<int&>().unwrap_or(fallback), &fallback);
  // The function returns a plain int, so the result is a new Option<int> holding 2 * 10, and
  // target keeps its 2.
  EXPECT_EQ(Option<int&>(target).map([](int& v) { return v * 10; }), Some(20));
  EXPECT_EQ(Option<int&>(target).cloned(), Some(2));
}

// A function that mixes text checks and I/O needs no hand-written branch:
// the UTF-8 error becomes an io::Error of kind InvalidData.
vesk::io::Result<usize> count_text(Slice<u8> bytes) {
  // On success the macro yields the checked text; on failure it returns from count_text at once,
  // so the next line sees only valid UTF-8.
  const Str checked = VESK_TRY(vesk::str::from_utf8(bytes));
  return Ok(checked.len());
}
vesk::io::Result<void> check_text(Slice<u8> bytes) {
  (void)VESK_TRY(vesk::str::from_utf8(bytes));
  return Ok();
}
vesk::io::Result<usize> owned_text(Slice<u8> bytes) {
  // The owning conversion takes a Vec, so the borrowed bytes are copied into one first.
  const String owned = VESK_TRY(String::from_utf8(Vec<u8>::from_slice(bytes)));
  return Ok(owned.len());
}

TEST(Try, ConvertsTextErrorsIntoIoErrors) {
  const u8 good[] = {'o', 'k'};
  const u8 bad[] = {'o', 0xFF};
  EXPECT_EQ(*count_text(Slice<u8>(good, 2)), 2u);
  EXPECT_TRUE(check_text(Slice<u8>(good, 2)).is_ok());
  EXPECT_EQ(*owned_text(Slice<u8>(good, 2)), 2u);
  // The three functions cover a borrowed result, a discarded one and an owned one; each must end
  // in the same kind and message.
  const vesk::io::Error errors[] = {count_text(Slice<u8>(bad, 2)).unwrap_err(),
                                    check_text(Slice<u8>(bad, 2)).unwrap_err(),
                                    owned_text(Slice<u8>(bad, 2)).unwrap_err()};
  for (const vesk::io::Error& error : errors) {
    EXPECT_EQ(error.kind(), vesk::io::ErrorKind::InvalidData);
    EXPECT_EQ(text(format<"{}">(error)), "stream did not contain valid UTF-8");
  }
}

TEST(Arguments, LiteralsAndCharsAreText) {
  // "héllo" is six bytes but five characters, so width 6 adds one space.
  EXPECT_EQ(text(format<"[{}] [{:>6}] [{:?}]">("name", "héllo", "say \"hi\"")), "[name] [ héllo] [\"say \\\"hi\\\"\"]");
  // A char array is read up to its first NUL, so the 'z' behind it must not appear.
  const char buffer[8] = {'a', 'b', '\0', 'z'};
  EXPECT_EQ(text(format<"{}|{:?}">(buffer, buffer)), "ab|\"ab\"");
  // The literal is split because a hex escape takes every hex digit that follows, and 'b' is one.
  const char invalid[] = "a\xFF"
                         "b";
  EXPECT_EQ(text(format<"{} {:?}">(invalid, invalid)), "a\xEF\xBF\xBD"
                                                       "b \"a\\xffb\"");
  // A char of 0x80 or more is no character on its own: plain output shows U+FFFD, debug output a
  // quoted escape.
  EXPECT_EQ(text(format<"{}{}{:?}{:?}|{:>3}">('x', '\xC3', 'y', '\x80', 'z')), "x\xEF\xBF\xBD'y''\\x80'|  z");
}

} // namespace

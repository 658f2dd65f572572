// The vocabulary types: ownership of what Option and Result hold, early
// return through VESK_TRY, checked indexing, and locations.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/iter/next_range.h"
#include "core/src/option/option.h"
#include "core/src/panic/location_display.h"
#include "core/src/panicking/panicking.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace vesk;

// Counts what happens to its instances.
struct Counted {
  // Shared by all instances, so a test calls `reset` before it creates any. `live` includes
  // moved-from objects until their destructors run.
  static inline int live = 0, copies = 0, moves = 0;
  int value;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& other) : value(other.value) {
    ++live;
    ++copies;
  }
  // A move adds a live object, because the source still exists and will be destroyed separately.
  Counted(Counted&& other) noexcept : value(other.value) {
    ++live;
    ++moves;
  }
  // Must be declared: the move constructor would otherwise leave the class without assignment. It
  // changes no counter, since assignment neither creates nor destroys an object.
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  // Call only while no instance exists, or later destructors take `live` below zero.
  static void reset() { live = copies = moves = 0; }
};

TEST(Option, OwnsAndDestroysItsValue) {
  Counted::reset();
  {
    Option<Counted> a = Counted(1);
    Option<Counted> b = ::std::move(a);
    EXPECT_TRUE(b.is_some());
    Option<Counted> c = b;
    // The one copy is `c = b`; moving `a` into `b` must add none.
    EXPECT_EQ(Counted::copies, 1);
    Option<Counted> taken = c.take();
    // Taking empties the source, whereas a plain move leaves it holding a moved-from object.
    EXPECT_TRUE(c.is_none());
    EXPECT_EQ(taken->value, 1);
    c = ::std::move(taken);
    b.reset();
    EXPECT_EQ(Counted::live, 3) << "a (moved-from), c, taken (moved-from) still hold objects";
  }
  EXPECT_EQ(Counted::live, 0);
}

// Hands out `count` items, then panics when `panic_at` is reached.
struct CountedItems : core::iter::NextRange<CountedItems, Counted> {
  // The default -1 can't equal `next_value`, which counts up from 0, so no panic occurs unless a
  // test asks for one.
  int next_value = 0, count = 0, panic_at = -1;
  Option<Counted> next() {
    // Tested before the end and before an item is made, so the panicking call creates no Counted.
    if (next_value == panic_at) core::panicking::panic("item unavailable", panic::Location::caller());
    if (next_value == count) return None;
    return Counted(next_value++);
  }
};

TEST(NextRange, WalksEveryItemOnceAndAPanickingNextDropsNothingTwice) {
  Counted::reset();
  CountedItems three;
  three.count = 3;
  int sum = 0, seen = 0;
  for (Counted item : three) {
    sum += item.value;
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(sum, 0 + 1 + 2);
  EXPECT_EQ(Counted::live, 0);
  // Items must reach the loop variable by move or in place.
  EXPECT_EQ(Counted::copies, 0);

  CountedItems failing;
  failing.count = 5;
  failing.panic_at = 2;
  seen = 0;
  VESK_EXPECT_PANIC(
      [&] {
        for (Counted item : failing) seen += item.value >= 0 ? 1 : 0;
      }(),
      "item unavailable");
  // Items 0 and 1 reach the body; the third call to `next` panics.
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(Counted::live, 0) << "every item made was dropped exactly once";
}

TEST(Option, ReferencesAndTrivialTypes) {
  int x = 5;
  Option<int&> ref = x;
  // Writes through to `x`, as the Option refers to it and holds no int of its own.
  ref.unwrap() = 6;
  EXPECT_EQ(x, 6);
  static_assert(::std::is_trivially_copyable_v<Option<int>>);
  // Leaves no room for a separate flag beside the pointer.
  static_assert(sizeof(Option<int&>) == sizeof(int*));
  EXPECT_EQ(Option<int>(None).unwrap_or(9), 9);
  EXPECT_TRUE(Some(3) == Option<int>(3));
  EXPECT_TRUE(Option<int>() == None);
}

Result<int, Str> parse_digit(char c) {
  if (c < '0' || c > '9') return Err(Str("not a digit"));
  return Ok(c - '0');
}

// VESK_TRY yields the digit or returns the error from this function at once, so "1x3" stops at 'x'
// and the 3 is not parsed. Empty text gives Ok(0).
Result<int, Str> sum_of_digits(const char* text) {
  int sum = 0;
  for (; *text != '\0'; ++text) sum += VESK_TRY(parse_digit(*text));
  return Ok(sum);
}

TEST(Result, TryReturnsTheFirstError) {
  const auto good = sum_of_digits("123");
  ASSERT_TRUE(good.is_ok());
  EXPECT_EQ(good.value(), 6);
  const auto bad = sum_of_digits("1x3");
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error(), Str("not a digit"));
}

TEST(Result, OwnsWhicheverSideItHolds) {
  Counted::reset();
  {
    Result<Counted, int> ok = Ok(Counted(1));
    Result<int, Counted> err = Err(Counted(2));
    Result<Counted, int> moved = ::std::move(ok);
    EXPECT_EQ(moved.value().value, 1);
    EXPECT_EQ(err.error().value, 2);
    Counted out = moved.unwrap();
    EXPECT_EQ(out.value, 1);
  }
  // Covers the moved-from `ok` as well as the error side held by `err`.
  EXPECT_EQ(Counted::live, 0);
  static_assert(::std::is_trivially_copyable_v<core::fmt::Result>);
}

TEST(ResultPanicTest, UnwrapShowsTheErrorsDebugForm) {
  Result<int, core::fmt::Error> failed = Err(core::fmt::Error{});
  // The expected text is a regular expression, so the parentheses are escaped to match literally.
  VESK_EXPECT_PANIC((void)failed.unwrap(), "called `Result::unwrap\\(\\)` on an `Err` value: Error");
  VESK_EXPECT_PANIC((void)failed.expect("the reason"), "\nthe reason: Error\n");
}

TEST(SlicePanicTest, BoundsChecksReportTheCallersLine) {
  const int values[] = {1, 2, 3};
  const Slice<int> s(values);
  EXPECT_EQ(s[2], 3);
  // `__LINE__ + 2` is the line of the `s[3]` check below; keep that distance when editing. The
  // column is left to a pattern.
  const ::std::string expected = "vocabulary_test.cpp:" + ::std::to_string(__LINE__ + 2) +
                                 ":[0-9]+:\nindex out of bounds: the len is 3 but the index is 3";
  VESK_EXPECT_PANIC((void)s[3], expected);
  // Both bounds lie within the length, so only their order is at fault.
  VESK_EXPECT_PANIC((void)s.subslice(2, 1), "slice index starts at 2 but ends at 1");
  VESK_EXPECT_PANIC((void)s.subslice(1, 4), "range end index 4 out of range for slice of length 3");
  // Both bounds exceed the length here, and the start is the one reported.
  VESK_EXPECT_PANIC((void)s.subslice(4, 5), "range start index 4 out of range for slice of length 3");
}

TEST(Location, DisplaysAndOrders) {
  const Location here = Location::caller();
  // The width of 80 must have no effect on the output.
  EXPECT_EQ(vesk::testing::format(format_args<"{:>80}">(here)),
            "tests/core/vocabulary/vocabulary_test.cpp:" + ::std::to_string(here.line) + ":" +
                ::std::to_string(here.column))
      << "no padding applies";
  const Location a{"a.rs", 2, 9}, a_later{"a.rs", 3, 1}, ab{"ab.rs", 1, 1};
  EXPECT_LT(a.compare(a_later), 0);
  EXPECT_LT(a.compare(ab), 0) << "files compare first, a prefix sorts first";
  EXPECT_EQ(a.compare(a), 0);
}

} // namespace

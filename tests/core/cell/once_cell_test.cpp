// The single-threaded one-time cells: OnceCell's reentrancy check and LazyCell's
// poisoned state.

#include "core/src/cell/lazy_cell.h"
#include "core/src/cell/once_cell.h"
#include "core/src/panicking/panicking.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using core::cell::LazyCell;
using core::cell::OnceCell;

// panic takes an explicit location; the LazyCell test below matches just the message, so the
// values here do not matter to it.
constexpr Location HERE{"test.vsk", 1, 1};

TEST(OnceCell, StoresOnceAndHandsBackLaterValues) {
  OnceCell<::std::string> cell;
  EXPECT_TRUE(cell.get().is_none());
  // An initialiser that fails stores nothing: the error 4 comes back and the cell stays empty for
  // the next attempt.
  auto failed = cell.get_or_try_init([]() -> Result<::std::string, int> { return Err(4); });
  ASSERT_TRUE(failed.is_err());
  EXPECT_TRUE(cell.get().is_none());
  EXPECT_EQ(cell.get_or_init([] { return ::std::string("one"); }), "one");
  // The cell is full by now, so the stored "one" comes back and "two" is not stored.
  EXPECT_EQ(cell.get_or_init([] { return ::std::string("two"); }), "one");
  auto refused = cell.set("three");
  ASSERT_TRUE(refused.is_err());
  // A refused set returns the value it was given, so the caller does not lose it.
  EXPECT_EQ(refused.error(), "three");
  // take moves the value out and leaves the cell empty, which is why the next set succeeds.
  EXPECT_EQ(*cell.take(), "one");
  EXPECT_TRUE(cell.set("four").is_ok());
  EXPECT_EQ(*cell.get(), "four");
}

TEST(OnceCell, AnInitialiserThatFillsItsOwnCellPanics) {
  OnceCell<int> cell;
  // The outer call starts on an empty cell and its initialiser stores 1. When it then returns 2,
  // the cell is already full, and the outer call panics without overwriting.
  VESK_EXPECT_PANIC(cell.get_or_init([&] {
    (void)cell.get_or_init([] { return 1; });
    return 2;
  }),
                    "reentrant init");
  EXPECT_EQ(*cell.get(), 1);
}

TEST(LazyCell, ComputesOnFirstUseOnly) {
  int runs = 0;
  LazyCell lazy([&] {
    ++runs;
    return ::std::string("value");
  });
  // Building the cell must not run the initialiser; the first dereference does, and later uses
  // share that result.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(*lazy, "value");
  EXPECT_EQ(lazy->size(), 5u);
  EXPECT_EQ(runs, 1);
}

TEST(LazyCell, StaysPoisonedAfterAPanickedInitialiser) {
  int runs = 0;
  LazyCell lazy([&]() -> int {
    ++runs;
    core::panicking::panic("no value", HERE);
  });
  VESK_EXPECT_PANIC(lazy.force(), "no value");
  VESK_EXPECT_PANIC(lazy.force(), "LazyCell instance has previously been poisoned");
  VESK_EXPECT_PANIC(*lazy, "LazyCell instance has previously been poisoned");
  // The panic used up the one run: the second force and the dereference report the poisoned state
  // without calling the initialiser again.
  EXPECT_EQ(runs, 1);
}

} // namespace

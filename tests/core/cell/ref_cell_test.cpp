// RefCell's borrow rules: any number of readers or one writer, the two
// messages at the caller's line, and guards that release while unwinding.

#include "core/src/cell/ref_cell.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace vesk;
using core::cell::RefCell;

TEST(RefCell, ReadersShareAndTheWriterExcludes) {
  RefCell<int> cell(1);
  {
    auto a = cell.borrow();
    auto b = cell.borrow();
    EXPECT_EQ(*a + *b, 2);
    EXPECT_TRUE(cell.try_borrow_mut().is_none());
    EXPECT_TRUE(cell.try_borrow().is_some());
    auto moved = ::std::move(a);
    EXPECT_TRUE(cell.try_borrow_mut().is_none()) << "a moved guard still holds its borrow";
  }
  {
    auto writer = cell.borrow_mut();
    *writer = 7;
    EXPECT_TRUE(cell.try_borrow().is_none());
    EXPECT_TRUE(cell.try_borrow_mut().is_none());
  }
  EXPECT_FALSE(cell.is_borrowed());
  EXPECT_EQ(*cell.borrow(), 7);
}

TEST(RefCell, ConflictingBorrowsPanicAtTheCaller) {
  RefCell<int> cell(0);
  {
    auto reader = cell.borrow();
    VESK_EXPECT_PANIC(cell.borrow_mut(), "ref_cell_test.cpp:[0-9]+:[0-9]+:\nRefCell already borrowed\n");
  }
  {
    auto writer = cell.borrow_mut();
    VESK_EXPECT_PANIC(cell.borrow(), "ref_cell_test.cpp:[0-9]+:[0-9]+:\nRefCell already mutably borrowed\n");
    VESK_EXPECT_PANIC(cell.borrow_mut(), "RefCell already borrowed\n");
  }
  // The panicking calls took nothing, and the guards released.
  EXPECT_FALSE(cell.is_borrowed());
  const auto caught = vesk::testing::catch_panic([&] {
    auto writer = cell.borrow_mut();
    core::panicking::panic("inside", Location::caller());
  });
  EXPECT_TRUE(caught.panicked);
  EXPECT_FALSE(cell.is_borrowed()) << "unwinding must release the guard";
}

} // namespace

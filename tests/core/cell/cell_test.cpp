// Cell and RefCell: what each operation does to the value, the borrow rules
// in every state, the guards' release (moves, maps, unwinding), the
// reporters' lines, and the Debug forms.

#include "alloc/src/fmt/format.h"
#include "alloc/src/vec/vec.h"
#include "core/src/cell/cell.h"
#include "core/src/cell/ref_cell.h"
#include "core/src/fmt/num.h"
#include "support/panic.h"
#include "support/report.h"
#include "support/tracked.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using vesk::testing::Counted;

::std::string text(const alloc::string::String& s) { return ::std::string(s.as_str().char_data(), s.len()); }

// The cells are const, so set, replace, take and swap have to change the value through a const
// reference. The inner scope ends before the live count is read, because the two cells still hold
// values until then.
TEST(Cell, ChangesThroughAConstReference) {
  // The live count is static and shared by the tests that use Counted, so it has to start afresh
  // before the first value is made.
  Counted::reset();
  {
    const Cell<Counted> cell(Counted(1));
    cell.set(Counted(2));
    EXPECT_EQ(cell.get().value, 2);
    // replace returns the value it pushed out, so the 2 stored by set comes back while 3 goes in.
    EXPECT_EQ(cell.replace(Counted(3)).value, 2);
    EXPECT_EQ(cell.take().value, 3);
    // take left a default value behind: a default Counted has value 0, so the cell is never
    // without a value.
    EXPECT_EQ(cell.get().value, 0);

    const Cell<Counted> other(Counted(9));
    cell.swap(other);
    EXPECT_EQ(cell.get().value, 9);
    // The 0 that take left in the first cell has moved here, which shows that swap exchanges both
    // sides and does not merely copy 9 across.
    EXPECT_EQ(other.get().value, 0);
    // Swapping a cell with itself must keep its value. RefCell differs: the same call panics
    // there, as ReplacingOperations checks.
    cell.swap(cell);
    EXPECT_EQ(cell.get().value, 9);
  }
  // Every value made was destroyed once: set and replace dropped nothing
  // twice and leaked nothing.
  EXPECT_EQ(Counted::live, 0);

  // This cell is not const because get_mut and into_inner work on the owner: the first hands out a
  // plain reference, the second is called on an rvalue and gives up the value.
  Cell<int> owned(4);
  owned.get_mut() = 5;
  EXPECT_EQ(::std::move(owned).into_inner(), 5);
  EXPECT_EQ(text(format(format_args<"{:?}">(Cell<int>(7)))), "Cell { value: 7 }");
}

// What each kind of borrow does in each state of the cell.
TEST(RefCell, BorrowRulesInEveryState) {
  // The numeric value of a state, 0 for Free to 3 for Exclusive, is printed as the row when an
  // expectation fails.
  enum class State { Free, Shared, SharedTwice, Exclusive };
  const struct {
    State state;
    bool shared_ok;
    bool exclusive_ok;
  } cases[] = {
      {State::Free, true, true},
      {State::Shared, true, false},
      {State::SharedTwice, true, false},
      {State::Exclusive, false, false},
  };
  // Each row builds its state with live guards, tries both kinds of borrow, checks that the state
  // did not change, then releases the guards and expects a free cell.
  for (const auto& c : cases) {
    // The cell is declared before the guards, so it is destroyed after them even if the body is
    // left early; a guard must not outlive its cell.
    const RefCell<int> cell(1);
    // Options let a row hold just the guards its state needs, and let them be released by reset
    // before the end of the body.
    Option<Ref<int>> first, second;
    Option<RefMut<int>> writer;
    if (c.state == State::Shared || c.state == State::SharedTwice) first.emplace(cell.borrow());
    // With two readers the cell must stay shared until both are gone, so this row tells a count of
    // readers from a mere flag.
    if (c.state == State::SharedTwice) second.emplace(cell.borrow());
    if (c.state == State::Exclusive) writer.emplace(cell.borrow_mut());
    const int row = static_cast<int>(c.state);

    // A successful result is a temporary whose guard dies at the end of the statement, so the next
    // line meets the same state again.
    EXPECT_EQ(cell.try_borrow().is_ok(), c.shared_ok) << row;
    EXPECT_EQ(cell.try_borrow_mut().is_ok(), c.exclusive_ok) << row;
    if (c.shared_ok) {
      EXPECT_EQ(*cell.borrow(), 1);
    } else {
      VESK_EXPECT_PANIC(cell.borrow(), "RefCell already mutably borrowed");
      EXPECT_TRUE(cell.try_borrow().error() == BorrowError{});
    }
    if (c.exclusive_ok) {
      *cell.borrow_mut() = 2;
      EXPECT_EQ(*cell.borrow(), 2);
    } else {
      // The message is the same whether readers or a writer stand in the way: the Shared,
      // SharedTwice and Exclusive rows all come here.
      VESK_EXPECT_PANIC(cell.borrow_mut(), "RefCell already borrowed");
      EXPECT_TRUE(cell.try_borrow_mut().error() == BorrowMutError{});
    }
    // The failed attempts left the state as it was.
    EXPECT_EQ(cell.is_borrowed(), c.state != State::Free) << row;
    // is_borrowed is true for either kind of borrow, while this one is true for a writer alone.
    EXPECT_EQ(cell.is_mutably_borrowed(), c.state == State::Exclusive) << row;
    // Resetting an empty Option does nothing, so the same three lines serve all the rows.
    first.reset();
    second.reset();
    writer.reset();
    EXPECT_FALSE(cell.is_borrowed()) << row;
  }
}

// The borrow must follow the guard through move, map, clone and filter_map, and be given back once
// at the end. A second release would upset the borrow state, and a missing one would leave the
// cell borrowed after the scope.
TEST(RefCell, GuardsReleaseOnceWhateverTheyBecome) {
  const RefCell<alloc::vec::Vec<int>> cell;
  {
    RefMut<alloc::vec::Vec<int>> writer = cell.borrow_mut();
    writer->push(10);
    writer->push(20);
    // A moved-from guard releases nothing; the moved-to one still holds.
    RefMut<alloc::vec::Vec<int>> moved = ::std::move(writer);
    EXPECT_TRUE(cell.is_mutably_borrowed());
    // map consumes the whole-vector guard and returns one for element 1, still under the exclusive
    // borrow. The 21 written through it is read back in the reader half below.
    RefMut<int> second = RefMut<alloc::vec::Vec<int>>::map(::std::move(moved), [](auto& v) -> int& { return v[1]; });
    *second = 21;
    EXPECT_TRUE(cell.try_borrow().is_err());
  }
  // Three guards went out of scope here, writer, moved and second, but just the last still held
  // the borrow.
  EXPECT_FALSE(cell.is_borrowed());
  {
    Ref<alloc::vec::Vec<int>> reader = cell.borrow();
    // clone takes a shared borrow of its own, so two are now held, and each has to end separately.
    Ref<alloc::vec::Vec<int>> copy = Ref<alloc::vec::Vec<int>>::clone(reader);
    Ref<int> first =
        Ref<alloc::vec::Vec<int>>::map(::std::move(reader), [](const auto& v) -> const int& { return v[0]; });
    EXPECT_EQ(*first, 10);
    // filter_map that finds nothing hands the guard back, still borrowing.
    auto missing = Ref<alloc::vec::Vec<int>>::filter_map(::std::move(copy), [](const auto& v) -> Option<const int&> {
      if (v.len() > 5) return v[5];
      return None;
    });
    ASSERT_TRUE(missing.is_err());
    // The guard is moved out of the result, so the borrow now belongs to back and can be tried
    // with filter_map again.
    Ref<alloc::vec::Vec<int>> back = missing.release_error();
    EXPECT_EQ(back->len(), 2u);
    auto found = Ref<alloc::vec::Vec<int>>::filter_map(::std::move(back),
                                                       [](const auto& v) -> Option<const int&> { return v[1]; });
    ASSERT_TRUE(found.is_ok());
    EXPECT_EQ(*found.value(), 21);
    // first and the guard inside found are both still alive, so a writer is refused.
    EXPECT_TRUE(cell.try_borrow_mut().is_err());
  }
  EXPECT_FALSE(cell.is_borrowed());
  EXPECT_TRUE(cell.try_borrow_mut().is_ok());
}

// The writer lives inside the lambda, so the second borrow panics while it is held, and unwinding
// through the lambda has to run its destructor before the cell is looked at again.
TEST(RefCell, AGuardAliveAcrossAPanicIsReleasedByUnwinding) {
  const RefCell<int> cell(1);
  const vesk::testing::Caught caught = vesk::testing::catch_panic([&] {
    RefMut<int> writer = cell.borrow_mut();
    *writer = 2;
    (void)cell.borrow(); // panics with the writer alive
  });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(caught.message, "RefCell already mutably borrowed");
  EXPECT_FALSE(cell.is_borrowed());
  // The write made before the panic stays: unwinding releases the borrow but does not roll the
  // value back.
  EXPECT_EQ(*cell.borrow_mut(), 2);
}

TEST(RefCell, ReplacingOperations) {
  Counted::reset();
  {
    const RefCell<Counted> cell(Counted(1));
    EXPECT_EQ(cell.replace(Counted(2)).value, 1);
    // The function sees the current 2 and returns 20 as the new value, while the call itself
    // returns the old 2.
    EXPECT_EQ(cell.replace_with([](Counted& c) { return Counted(c.value * 10); }).value, 2);
    EXPECT_EQ(cell.borrow()->value, 20);
    EXPECT_EQ(cell.take().value, 20);
    EXPECT_EQ(cell.borrow()->value, 0);

    const RefCell<Counted> other(Counted(5));
    cell.swap(other);
    EXPECT_EQ(cell.borrow()->value, 5);
    EXPECT_EQ(other.borrow()->value, 0);
    // Each operation borrowed for its own duration and left nothing held, on both sides of the
    // swap.
    EXPECT_FALSE(cell.is_borrowed() || other.is_borrowed());

    // Each of them borrows mutably, so a live reader makes it panic.
    Ref<Counted> reader = cell.borrow();
    VESK_EXPECT_PANIC(cell.replace(Counted(6)), "RefCell already borrowed");
    VESK_EXPECT_PANIC(cell.take(), "RefCell already borrowed");
    // other itself is free; the conflict comes from the argument, which still has a reader.
    VESK_EXPECT_PANIC(other.swap(cell), "RefCell already borrowed");
    EXPECT_EQ(reader->value, 5);
  }
  // This also covers the calls that panicked: the Counted(6) passed to replace has to be destroyed
  // during unwinding.
  EXPECT_EQ(Counted::live, 0);

  // The function of replace_with runs under the exclusive borrow.
  const RefCell<int> cell(3);
  // The inner borrow finds the cell held by replace_with itself, so the message is the one for a
  // shared borrow that meets a writer.
  VESK_EXPECT_PANIC(cell.replace_with([&](int&) { return *cell.borrow(); }), "RefCell already mutably borrowed");
  EXPECT_FALSE(cell.is_borrowed());
  // A swap needs both cells exclusively, so with the same cell on both sides the second borrow
  // meets the first.
  VESK_EXPECT_PANIC(cell.swap(cell), "RefCell already borrowed");

  RefCell<int> owned(4);
  owned.get_mut() = 8;
  EXPECT_EQ(::std::move(owned).into_inner(), 8);
}

TEST(RefCell, FailingBorrowsReportTheCallersLine) {
  // Static storage lets the lambdas in the table name the cell without capturing it.
  static const RefCell<int> cell(0);
  // Each case stays on one line: its __LINE__ is the line the report names.
  // clang-format off
  const vesk::testing::ReportCase cases[] = {
      {__LINE__, [] { RefMut<int> w = cell.borrow_mut(); (void)cell.borrow(); }, "RefCell already mutably borrowed"},
      {__LINE__, [] { Ref<int> r = cell.borrow(); (void)cell.borrow_mut(); }, "RefCell already borrowed"},
      {__LINE__, [] { Ref<int> r = cell.borrow(); (void)cell.replace(1); }, "RefCell already borrowed"},
      {__LINE__, [] { Ref<int> r = cell.borrow(); (void)cell.take(); }, "RefCell already borrowed"},
  };
  // clang-format on
  VESK_EXPECT_REPORTS(cases);
  EXPECT_FALSE(cell.is_borrowed());
}

TEST(RefCell, DebugAndErrorTexts) {
  const RefCell<int> cell(5);
  EXPECT_EQ(text(format(format_args<"{:?}">(cell))), "RefCell { value: 5 }");
  {
    Ref<int> reader = cell.borrow();
    // Formatting takes a shared borrow, so a live reader does not hide the value.
    EXPECT_EQ(text(format(format_args<"{:?}">(cell))), "RefCell { value: 5 }");
    EXPECT_EQ(text(format(format_args<"{:?}">(reader))), "5");
  }
  {
    RefMut<int> writer = cell.borrow_mut();
    // With a writer alive the value cannot be read; the Debug form prints a marker in its place
    // and does not panic.
    EXPECT_EQ(text(format(format_args<"{:?}">(cell))), "RefCell { value: <borrowed> }");
    EXPECT_EQ(text(format(format_args<"{:#?}">(cell))), "RefCell {\n    value: <borrowed>,\n}");
  }
  EXPECT_EQ(text(format(format_args<"{} / {:?}">(BorrowError{}, BorrowError{}))),
            "already mutably borrowed / BorrowError");
  // "already borrowed" has 16 characters, so a width of 18 puts two spaces in front: Display
  // honours the padding.
  EXPECT_EQ(text(format(format_args<"{:>18}|{:?}">(BorrowMutError{}, BorrowMutError{}))),
            "  already borrowed|BorrowMutError");
}

} // namespace

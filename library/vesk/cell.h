// Values that can be changed through a shared reference, for one thread.
//
//   vesk::cell::Cell<T>     copies or moves the whole value in and out
//                           (get, set, replace, take, swap);
//   vesk::cell::RefCell<T>  lends the value through guards whose borrows are
//                           checked while the program runs: any number of
//                           Ref<T> readers or one RefMut<T> writer. A borrow
//                           that breaks the rule panics at the caller's line
//                           ("RefCell already borrowed", "RefCell already
//                           mutably borrowed"); try_borrow and
//                           try_borrow_mut return BorrowError and
//                           BorrowMutError instead.
//
//   vesk::cell::RefCell<Vec<int>> log;
//   log.borrow_mut()->push(1);
//   usize n = log.borrow()->len();
//
// Guards release their borrow when destroyed, also while a panic unwinds.
// Nothing here locks or allocates.
#pragma once

#include "core/src/cell/cell.h"
#include "core/src/cell/ref_cell.h"

namespace vesk::cell {

using core::cell::BorrowError;
using core::cell::BorrowMutError;
using core::cell::Cell;
using core::cell::Ref;
using core::cell::RefCell;
using core::cell::RefMut;

} // namespace vesk::cell

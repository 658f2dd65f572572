// The reporters of the single-owner cells' checks: borrowing a RefCell that
// is already borrowed in a way that excludes the new borrow, forcing a
// LazyCell whose initialiser panicked before, and a OnceCell initialised
// from inside its own initialiser. Each panics with a fixed
// one-piece message; cold, out of line, never returns, reports the
// Location it is given (the caller's) and allocates nothing.
//
// RefCell's borrows (cell/ref_cell.h) call the first two; LazyCell
// (lazy_cell.h) and OnceCell (once_cell.h) use theirs.
#pragma once

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic

namespace vesk::core::cell {

// "RefCell already borrowed": a mutable borrow while any borrow is live.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_already_borrowed(const panic::Location& location);
// "RefCell already mutably borrowed": a shared borrow while a mutable one
// is live.
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_already_mutably_borrowed(const panic::Location& location);

// "reentrant init": a OnceCell's initialiser stored into the same cell.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_reentrant_init(const panic::Location& location);

} // namespace vesk::core::cell

namespace vesk::core::cell::lazy {

// "LazyCell instance has previously been poisoned"
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_poisoned(const panic::Location& location);

} // namespace vesk::core::cell::lazy

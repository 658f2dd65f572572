/*
 * Turns the cell templates' failed checks into panics, passing on the given location unchanged, so
 * those headers need only declarations, not the panicking code.
 */
#include "core/src/cell/panics.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::cell {

void panic_already_borrowed(const panic::Location& location) { panicking::panic("RefCell already borrowed", location); }

void panic_already_mutably_borrowed(const panic::Location& location) {
  panicking::panic("RefCell already mutably borrowed", location);
}

// Called after the outer initialiser returns but before its result is stored, so the inner value
// stays.
void panic_reentrant_init(const panic::Location& location) { panicking::panic("reentrant init", location); }

} // namespace vesk::core::cell

namespace vesk::core::cell::lazy {

void panic_poisoned(const panic::Location& location) {
  panicking::panic("LazyCell instance has previously been poisoned", location);
}

} // namespace vesk::core::cell::lazy

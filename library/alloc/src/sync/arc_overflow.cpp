/*
 * Raises the counter overflow panic from one non-template function, passing the caller's location
 * through unchanged.
 */
#include "alloc/src/sync/arc_overflow.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::alloc::sync {

void panic_arc_overflow(const core::panic::Location& location) {
  core::panicking::panic("Arc counter overflow", location);
}

} // namespace vesk::alloc::sync

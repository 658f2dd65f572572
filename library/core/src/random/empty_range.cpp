/*
 * Reports sampling from an empty range through `panicking::panic`, whose PanicInfo permits
 * unwinding.
 */
#include "core/src/random/empty_range.h"

#include "core/src/panicking/panicking.h"

namespace vesk::core::random {

void empty_range(const panic::Location& location) {
  panicking::panic("cannot sample from an empty distribution", location);
}

} // namespace vesk::core::random

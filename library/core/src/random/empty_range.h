// The reporter of random-range sampling on an empty range: the panic
// "cannot sample from an empty distribution". Cold, out of line, never
// returns; reports the Location it is given (the caller's) and allocates
// nothing.
#pragma once

#include "core/src/panic/location.h"

namespace vesk::core::random {

[[noreturn, gnu::cold, gnu::visibility("default")]] void
empty_range(const panic::Location& location = panic::Location::caller());

} // namespace vesk::core::random

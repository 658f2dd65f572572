// The reporter of `SliceMut::copy_from_slice` with a source of another
// length: "copy_from_slice: source slice length ({source}) does not match
// destination slice length ({destination})". Cold, out of line, never
// returns; reports the caller's Location.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic

namespace vesk::core::slice::copy_from_slice_impl {

[[noreturn, gnu::cold, gnu::visibility("default")]] void
len_mismatch_fail(usize destination_length, usize source_length, const panic::Location& location);

} // namespace vesk::core::slice::copy_from_slice_impl

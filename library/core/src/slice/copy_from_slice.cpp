/*
 * Reports a length mismatch between the two slices of a copy, as a panic that may unwind.
 */
#include "core/src/slice/copy_from_slice.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::slice::copy_from_slice_impl {

void len_mismatch_fail(usize destination_length, usize source_length, const panic::Location& location) {
  // The parameters come destination first but the text names the source first, hence the swap.
  panicking::panic_fmt(format_args<"copy_from_slice: source slice length ({}) does not match destination slice "
                                   "length ({})">(source_length, destination_length),
                       location);
}

} // namespace vesk::core::slice::copy_from_slice_impl

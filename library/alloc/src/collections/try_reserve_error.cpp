/*
 * Writes the Display message in two parts: a common opening, then a reason, beginning with its own
 * space, chosen by whether the error's kind is capacity overflow or allocator failure.
 */
#include "alloc/src/collections/try_reserve_error.h"

namespace vesk::core::fmt {

Result Display<alloc::collections::TryReserveError>::fmt(const alloc::collections::TryReserveError& error,
                                                         Formatter& f) {
  VESK_TRY(f.write_str("memory allocation failed"));
  if (error.kind() == alloc::collections::TryReserveErrorKind::CapacityOverflow)
    return f.write_str(" because the computed capacity exceeded the collection's maximum");
  return f.write_str(" because the memory allocator returned an error");
}

} // namespace vesk::core::fmt

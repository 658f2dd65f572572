/*
 * Builds the panic messages for Vec's failed index checks; the callers have already made the
 * comparison, and nothing here depends on the element type.
 */
#include "alloc/src/vec/vec.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::alloc::vec::detail {

// Inserting at len appends, so with len 3 an index of 3 passes and 4 fails.
void insert_assert_failed(usize index, usize len, const Location& location) {
  core::panicking::panic_fmt(format_args<"insertion index (is {}) should be <= len (is {})">(index, len), location);
}

void remove_assert_failed(usize index, usize len, const Location& location) {
  core::panicking::panic_fmt(format_args<"removal index (is {}) should be < len (is {})">(index, len), location);
}

void swap_remove_assert_failed(usize index, usize len, const Location& location) {
  core::panicking::panic_fmt(format_args<"swap_remove index (is {}) should be < len (is {})">(index, len), location);
}

// Splitting at len is allowed and yields an empty vector.
void split_off_assert_failed(usize at, usize len, const Location& location) {
  core::panicking::panic_fmt(format_args<"`at` split index (is {}) should be <= len (is {})">(at, len), location);
}

} // namespace vesk::alloc::vec::detail

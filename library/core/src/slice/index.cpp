/*
 * Turns a failed range check into its panic message: the range reporters run `try_range` again to
 * recover the error, and `RangeError::report` words it.
 */
#include "core/src/slice/index.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::slice::index {

void slice_index_fail(usize start, usize end, usize length, const panic::Location& location) {
  // On length 5, 7..2 is reported for its start, 4..2 as inverted and 2..9 for its end.
  if (start > length)
    panicking::panic_fmt(format_args<"range start index {} out of range for slice of length {}">(start, length),
                         location);
  if (end <= length && start > end)
    panicking::panic_fmt(format_args<"slice index starts at {} but ends at {}">(start, end), location);
  panicking::panic_fmt(format_args<"range end index {} out of range for slice of length {}">(end, length), location);
}

void RangeError::report(usize length, const panic::Location& location) const {
  if (kind_ == Kind::Inverted) slice_index_fail(start_, end_, length, location);
  if (kind_ == Kind::InclusiveEndAtMaximum)
    panicking::panic_fmt(
        format_args<
            "range end index {} is the maximum index: an inclusive range cannot end there (slice of length {})">(
            end_, length),
        location);
  // With start 0 and an end beyond the length, neither earlier test fires, so the end message
  // results.
  slice_index_fail(0, end_, length, location);
}

namespace detail {

void range_fail(ops::Range range, usize length, const panic::Location& location) {
  // Call only with a range that fails `try_range`, since the error is taken unchecked.
  try_range(range, length).error().report(length, location);
}

void range_inclusive_fail(usize start, usize end, bool exhausted, usize length, const panic::Location& location) {
  // `exhausted` changes the end reported: 0..=5 on length 4 names 6, or 5 once exhausted.
  try_range(ops::RangeInclusive{start, end, exhausted}, length).error().report(length, location);
}

} // namespace detail

} // namespace vesk::core::slice::index

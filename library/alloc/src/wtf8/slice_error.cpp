/*
 * Turns a failed Wtf8 range into the panic that describes it, testing the possible faults in a
 * fixed order and reporting the first that matches.
 */
#include "alloc/src/wtf8/wtf8.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::alloc::wtf8 {

void slice_error_fail(Slice<u8> bytes, usize begin, usize end, const Location& location) {
  const Wtf8 text = Wtf8::from_bytes_unchecked(bytes);
  const usize length = bytes.len();
  // Both bounds tests precede the boundary queries, so those see only indices up to length. For
  // length 5 and range 7..9, begin is the index reported.
  if (begin > length)
    core::panicking::panic_fmt(
        format_args<"start byte index {} is out of bounds for string of length {}">(begin, length), location);
  if (end > length)
    core::panicking::panic_fmt(format_args<"end byte index {} is out of bounds for string of length {}">(end, length),
                               location);
  if (begin > end)
    core::panicking::panic_fmt(format_args<"byte range starts at {} but ends at {}">(begin, end), location);
  if (!text.is_code_point_boundary(begin))
    core::panicking::panic_fmt(format_args<"byte index {} is not a code point boundary">(begin), location);
  if (!text.is_code_point_boundary(end))
    core::panicking::panic_fmt(format_args<"byte index {} is not a code point boundary">(end), location);
  // Reached when no test above matched, so this path panics too.
  core::panicking::panic_fmt(format_args<"end byte index {} is out of bounds for string of length {}">(end, length),
                             location);
}

} // namespace vesk::alloc::wtf8

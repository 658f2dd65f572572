/*
 * Turns the arguments of a failed slice into the panic message that fits them. The tests run from
 * bounds to order to character boundaries, and each relies on the earlier ones having passed,
 * because a panic never comes back. The boundary cases decode the cut character through
 * enclosing_char.
 */
#include "core/src/str/slice_error.h"

#include "core/src/char/char.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/ops/range_debug.h"
#include "core/src/panicking/panicking.h"
#include "core/src/str/str.h"
#include "core/src/str/validations.h"

namespace vesk::core::str {

namespace {

// The character of `text` whose encoding contains byte `index` (a
// continuation byte), and the byte range of that encoding. Valid UTF-8
// puts the lead byte at most three bytes back.
struct Enclosing {
  character::Char c;
  ops::Range bytes;
};

Enclosing enclosing_char(Str text, usize index) {
  // Steps back over continuation bytes to the lead byte: in "a€", index 3 goes to 2, then to 1,
  // where the lead byte ends the loop, giving bytes 1..4.
  usize lead = index;
  while (lead > 0 && index - lead < 3 && utf8_is_cont_byte(text.data()[lead])) --lead;
  const u8* at = text.data() + lead;
  // Decoding advances `at` past the encoding, so the range's end can be read from it only
  // afterwards.
  const character::Char c = character::Char::from_u32_unchecked(next_code_point(at));
  return {c, {lead, static_cast<usize>(at - text.data())}};
}

} // namespace

void slice_error_fail(Str text, usize begin, usize end, const panic::Location& location) {
  const usize length = text.len();
  if (begin > length)
    panicking::panic_fmt(format_args<"start byte index {} is out of bounds for string of length {}">(begin, length),
                         location);
  if (end > length)
    panicking::panic_fmt(format_args<"end byte index {} is out of bounds for string of length {}">(end, length),
                         location);
  if (begin > end) panicking::panic_fmt(format_args<"byte range starts at {} but ends at {}">(begin, end), location);
  // Here begin <= end <= length, and 0 and length are boundaries, so a failing index lies strictly
  // inside the text and enclosing_char has a byte to read.
  if (!text.is_char_boundary(begin)) {
    const Enclosing inside = enclosing_char(text, begin);
    panicking::panic_fmt(format_args<"start byte index {} is not a char boundary; it is inside {:?} (bytes {:?} of "
                                     "string)">(begin, inside.c, inside.bytes),
                         location);
  }
  if (!text.is_char_boundary(end)) {
    const Enclosing inside = enclosing_char(text, end);
    panicking::panic_fmt(format_args<"end byte index {} is not a char boundary; it is inside {:?} (bytes {:?} of "
                                     "string)">(end, inside.c, inside.bytes),
                         location);
  }
  panicking::panic_fmt(format_args<"end byte index {} is out of bounds for string of length {}">(end, length),
                       location);
}

void slice_error_fail_ct(const panic::Location& location) { panicking::panic("failed to slice string", location); }

} // namespace vesk::core::str

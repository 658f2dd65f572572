/*
 * Writes bytes as text, gathering unescaped neighbours into runs and stopping at the first failed
 * write.
 */
#include "core/src/slice/escape_ascii.h"

namespace vesk::core::fmt {

Result Display<slice::EscapeAscii>::fmt(const slice::EscapeAscii& view, Formatter& f) {
  const u8* at = view.bytes().begin();
  const u8* const end = view.bytes().end();
  const u8* run = at;
  for (; at < end; ++at) {
    if (ascii::escapes_to_itself(*at)) continue;
    // The run holds only bytes below 0x80: it is text.
    if (run != at) VESK_TRY(f.write_str(str::Str::from_utf8_unchecked(run, static_cast<usize>(at - run))));
    VESK_TRY(f.write_str(ascii::escape_default(*at).as_str()));
    run = at + 1;
  }
  // The tail after the last escape; empty input or a final escaped byte leaves `run == end` and
  // writes nothing.
  if (run != end) return f.write_str(str::Str::from_utf8_unchecked(run, static_cast<usize>(end - run)));
  return Ok();
}

} // namespace vesk::core::fmt

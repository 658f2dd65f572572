/*
 * Builds the delimiter and line reads on fill_buf and consume: each round appends one buffered
 * piece to the caller's vector, then consumes exactly that piece.
 */
#include "alloc/src/io/buf_read.h"

#include "core/src/slice/memchr.h"

namespace vesk::alloc::io {

Result<usize> BufRead::read_until(u8 delimiter, vec::Vec<u8>& buf) {
  usize total = 0;
  for (;;) {
    Slice<u8> available;
    for (;;) {
      auto filled = fill_buf();
      if (filled.is_ok()) {
        available = *filled;
        break;
      }
      if (filled.error().is_interrupted()) continue;
      return Err(filled.release_error());
    }
    // Short inputs are scanned a byte at a time, longer ones 16 bytes per
    // compare.
    const usize index = core::slice::memchr_index(delimiter, available);
    const bool found = index != available.len();
    // The delimiter is included: for "ab\ncd" the index is 2 and 3 bytes are used.
    const usize used = found ? index + 1 : available.len();
    buf.extend_from_slice(available.to(used));
    consume(used);
    total += used;
    // Without a match, used is 0 when fill_buf gave nothing, which ends the stream.
    if (found || used == 0) return Ok(total);
  }
}

Result<usize> BufRead::read_line(string::String& buf) {
  return append_to_string(buf, [this](vec::Vec<u8>& bytes) { return read_until(u8{'\n'}, bytes); });
}

} // namespace vesk::alloc::io

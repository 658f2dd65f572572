/*
 * Sends formatted text straight to descriptor 2, with RawStderr as the sink that the formatter
 * writes into.
 */
#include "std/src/sys/stdio/raw_stderr.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

namespace vesk::std::sys::stdio {

core::fmt::Result RawStderr::write_str(Str text) {
  const u8* at = text.data();
  usize left = text.len();
  while (left > 0) {
    const ssize_t written = ::write(2, at, left);
    if (written < 0 && errno == EINTR) continue;
    // A zero return ends the loop like an error does, since retrying without progress could spin
    // forever.
    if (written <= 0) break;
    // After 3 of 10 bytes, the next write starts at offset 3 with 7 left.
    at += written;
    left -= static_cast<usize>(written);
  }
  return Ok();
}

void write_stderr(core::fmt::Arguments args) {
  RawStderr err;
  (void)core::fmt::write(err, args);
}

void abort_with_message(core::fmt::Arguments args) {
  write_stderr(args);
  ::abort();
}

} // namespace vesk::std::sys::stdio

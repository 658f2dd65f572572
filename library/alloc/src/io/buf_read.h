// io::BufRead: a reader with its own buffer, and the delimiter reads.
//
// A BufRead implements `fill_buf` (the buffered bytes, refilled from the
// source when empty; empty at the end of the stream) and `consume` (marks
// a count of them used). The defaults:
//   read_until  appends up to and including the delimiter (or to the end
//               of the stream) to a byte vector; interruptions of
//               fill_buf are retried, other errors returned (what was
//               appended before stays appended);
//   read_line   read_until with '\n' into a string, keeping only valid
//               UTF-8 (the append-to-string rule of read.h).
// Both yield the count appended, 0 at the end of the stream. They grow the
// caller's vector or string through its ordinary (panicking) reservation.
#pragma once

#include "alloc/src/io/read.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::alloc::io {

class [[gnu::visibility("default")]] BufRead {
public:
  // The bytes buffered and not consumed; valid until the next call on the
  // reader.
  virtual Result<Slice<u8>> fill_buf() = 0;
  // `amount` of the bytes fill_buf gave are used (at most their count).
  virtual void consume(usize amount) = 0;
  virtual Result<usize> read_until(u8 delimiter, vec::Vec<u8> & buf);
  virtual Result<usize> read_line(string::String & buf);

protected:
  BufRead() = default;
  BufRead(const BufRead&) = default;
  BufRead& operator=(const BufRead&) = default;
  ~BufRead() = default;
};

} // namespace vesk::alloc::io

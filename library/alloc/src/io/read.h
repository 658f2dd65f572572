// io::Read: the byte source, with its default operations, and the default
// algorithms that streams knowing their size call with a size hint.
//
// A Read implements `read` (and may override the rest). The defaults:
//   read_vectored    reads into the first non-empty slice through `read`;
//   read_buf         treats the cursor's unfilled part as initialized
//                    (zeroing it once) and reads into it through `read`;
//   read_exact       `read` until the range is full: a count of 0 fails
//                    with "failed to fill whole buffer" (UnexpectedEof), an
//                    interruption is retried, any other error is returned;
//                    an empty range reads nothing;
//   read_buf_exact   the same over a cursor;
//   read_to_end      appends the rest of the stream to a byte vector (see
//                    `default_read_to_end`); the count appended;
//   read_to_string   the same into a string, keeping only valid UTF-8.
//
// A `read` that reports more bytes than the range it was given panics
// "number of read bytes exceeds limit", wherever the count is used.
// Interruptions are never surfaced by read_exact, read_buf_exact,
// read_to_end or read_to_string; they are by single reads.
//
// Allocation: read_to_end and read_to_string grow the caller's vector or
// string fallibly (a failure is OutOfMemory, the bytes already appended
// stay); nothing else allocates.
#pragma once

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/error/error.h"
#include "core/src/io/io_slice.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::alloc::io {

using core::io::BorrowedBuf;
using core::io::BorrowedBufCursor;
using core::io::IoSliceMut;
template <class T> using Result = core::io::Result<T>;

class [[gnu::visibility("default")]] Read {
public:
  // Reads into the front of `bytes`; the count read, 0 meaning the end of
  // the stream (or an empty range).
  virtual Result<usize> read(SliceMut<u8> bytes) = 0;
  virtual Result<usize> read_vectored(Slice<IoSliceMut> slices);
  virtual bool is_read_vectored() const;
  // Reads into the cursor and advances it by the count; on failure the
  // cursor stays where it was.
  virtual Result<void> read_buf(BorrowedBufCursor cursor);
  virtual Result<void> read_exact(SliceMut<u8> bytes);
  virtual Result<void> read_buf_exact(BorrowedBufCursor cursor);
  virtual Result<usize> read_to_end(vec::Vec<u8> & buf);
  virtual Result<usize> read_to_string(string::String & buf);

protected:
  Read() = default;
  Read(const Read&) = default;
  Read& operator=(const Read&) = default;
  ~Read() = default;
};

// The read size every stream starts from, and the size of the end probe.
inline constexpr usize DEFAULT_BUF_SIZE = 8192;
inline constexpr usize PROBE_SIZE = 32;

// The maximum read size that a size hint gives: the smallest multiple of
// 8192 that is at least hint + 1024, or 8192 when that overflows.
[[gnu::visibility("default")]] usize max_read_size_for_hint(usize hint);

// Appends the rest of `reader` to `buf`; the count appended.
//
// Before any growth, a 32-byte probe read on the stack detects the end of
// the stream, so an exactly-sized vector is not reallocated (with no hint
// or a hint of 0, the probe also runs first when the spare capacity is
// below 32). Growth makes the capacity the larger of length + 32 and twice
// the old one. Each read gets a window of the spare capacity: the part
// known to be initialized when that is more than 32 bytes, else up to the
// maximum read size (8192 without a hint, `max_read_size_for_hint` with
// one). Without a hint, a reader that writes straight into its window
// lifts that cap after the first read, and a reader that fills an
// initialized window doubles it; with a hint the cap stays.
//
// Errors: the first error of a read that is not an interruption (the bytes
// of that read are not appended); OutOfMemory when growing fails.
[[gnu::visibility("default")]] Result<usize> default_read_to_end(Read& reader, vec::Vec<u8>& buf,
                                                                 Option<usize> size_hint);

// Runs `default_read_to_end` on the string's bytes and validates the
// appended bytes: invalid ones are taken back off and the result is the
// read's own error if it failed, else "stream did not contain valid UTF-8"
// (InvalidData). Valid bytes stay, even when the read failed.
[[gnu::visibility("default")]] Result<usize> default_read_to_string(Read& reader, string::String& buf,
                                                                    Option<usize> size_hint);

namespace detail {
// The end of the append-to-string rule: `appended` is the result of an
// operation that appended to the bytes of `buf` from `old_len` on.
[[gnu::visibility("default")]] Result<usize> keep_if_utf8(string::String& buf, usize old_len, Result<usize> appended);
} // namespace detail

// The append-to-string rule that read_to_string and read_line share:
// `append(bytes)` appends to the bytes of `buf`; its result is kept only
// when the appended bytes are UTF-8, else they are taken back off.
template <class Append> Result<usize> append_to_string(string::String& buf, Append&& append) {
  const usize old_len = buf.len();
  Result<usize> appended = append(buf.as_mut_vec());
  return detail::keep_if_utf8(buf, old_len, ::std::move(appended));
}

} // namespace vesk::alloc::io

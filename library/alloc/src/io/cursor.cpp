/*
 * Implements stream reads over bytes already in memory, as static functions that take the bytes
 * and a position by reference. Each works from the tail that starts at the position, clamped to
 * the length. The plain, vectored, cursor and exact reads share one copy helper that also moves
 * the position, while the read-to-end pair appends the whole tail in one step.
 */
#include "alloc/src/io/cursor.h"

#include "core/src/io/error/error.h"
#include "core/src/str/validations.h"

namespace vesk::alloc::io::detail {

using core::io::Error;
using core::io::ErrorKind;

namespace {

// Copies up to `count` bytes from the position to `out` and moves past them.
usize take(Slice<u8> bytes, u64& pos, u8* out, usize count) {
  const Slice<u8> left = CursorReading::remaining(bytes, pos);
  if (count > left.len()) count = left.len();
  // An empty slice may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (count != 0) __builtin_memcpy(out, left.data(), count);
  pos += count;
  return count;
}

} // namespace

Slice<u8> CursorReading::remaining(Slice<u8> bytes, u64 pos) {
  // The comparison is made in u64 before narrowing, so a huge position cannot wrap to a small
  // index.
  const usize start = pos < bytes.len() ? static_cast<usize>(pos) : bytes.len();
  return bytes.from(start);
}

Result<usize> CursorReading::read(Slice<u8> bytes, u64& pos, SliceMut<u8> out) {
  return Ok(take(bytes, pos, out.data(), out.len()));
}

Result<usize> CursorReading::read_vectored(Slice<u8> bytes, u64& pos, Slice<IoSliceMut> slices) {
  usize total = 0;
  for (const IoSliceMut& slice : slices) {
    const usize count = take(bytes, pos, slice.data(), slice.len());
    total += count;
    // A short count means the bytes ran out, so later slices would receive nothing.
    if (count < slice.len()) break;
  }
  return Ok(total);
}

Result<void> CursorReading::read_buf(Slice<u8> bytes, u64& pos, BorrowedBufCursor cursor) {
  cursor.advance(take(bytes, pos, cursor.as_mut(), cursor.capacity()));
  return Ok();
}

Result<void> CursorReading::read_exact(Slice<u8> bytes, u64& pos, SliceMut<u8> out) {
  if (out.len() > remaining(bytes, pos).len()) {
    // The position only moves forward here: one already past the end stays put.
    if (pos < bytes.len()) pos = bytes.len();
    return Err(Error::from_static_message(core::io::READ_EXACT_EOF));
  }
  take(bytes, pos, out.data(), out.len());
  return Ok();
}

Result<usize> CursorReading::read_to_end(Slice<u8> bytes, u64& pos, vec::Vec<u8>& buf) {
  const Slice<u8> left = remaining(bytes, pos);
  // Reserving first means a failure returns before the buffer or the position has changed.
  if (buf.try_reserve(left.len()).is_err()) return Err(Error(ErrorKind::OutOfMemory));
  buf.extend_from_slice(left);
  pos += left.len();
  return Ok(left.len());
}

Result<usize> CursorReading::read_to_string(Slice<u8> bytes, u64& pos, string::String& buf) {
  // Only the tail is validated, so a position inside a multi-byte character fails here, before
  // anything is appended.
  if (core::str::run_utf8_validation(remaining(bytes, pos)).is_err())
    return Err(Error::from_static_message(core::io::INVALID_UTF8));
  return read_to_end(bytes, pos, buf.as_mut_vec());
}

void CursorReading::consume(Slice<u8> bytes, u64& pos, usize amount) {
  const usize left = remaining(bytes, pos).len();
  pos += amount < left ? amount : left;
}

} // namespace vesk::alloc::io::detail

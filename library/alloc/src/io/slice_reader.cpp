/*
 * Serves reads by copying from the front of a borrowed slice, with remaining_ as the only state.
 * The plain, vectored, cursor and exact reads go through take, which copies and then shortens
 * remaining_; read_to_end appends the rest in one step.
 */
#include "alloc/src/io/slice_reader.h"

namespace vesk::alloc::io {

usize SliceReader::take(u8* out, usize count) {
  // With 3 bytes left, a request for 8 copies 3 and returns 3; at the end it returns 0.
  if (count > remaining_.len()) count = remaining_.len();
  if (count != 0) __builtin_memcpy(out, remaining_.data(), count);
  remaining_ = remaining_.from(count);
  return count;
}

Result<usize> SliceReader::read(SliceMut<u8> bytes) { return Ok(take(bytes.data(), bytes.len())); }

Result<usize> SliceReader::read_vectored(Slice<IoSliceMut> slices) {
  usize total = 0;
  for (const IoSliceMut& slice : slices) {
    total += take(slice.data(), slice.len());
    if (remaining_.is_empty()) break;
  }
  return Ok(total);
}

Result<void> SliceReader::read_buf(BorrowedBufCursor cursor) {
  const usize count = take(cursor.as_mut(), cursor.capacity());
  cursor.advance(count);
  return Ok();
}

Result<void> SliceReader::read_exact(SliceMut<u8> bytes) {
  // Checked before copying, so a failed call leaves the caller's bytes untouched.
  if (bytes.len() > remaining_.len()) {
    remaining_ = remaining_.from(remaining_.len());
    return Err(core::io::Error::from_static_message(core::io::READ_EXACT_EOF));
  }
  take(bytes.data(), bytes.len());
  return Ok();
}

Result<usize> SliceReader::read_to_end(vec::Vec<u8>& buf) {
  const usize count = remaining_.len();
  // Reserving first means a failed allocation returns with remaining_ not consumed.
  if (buf.try_reserve(count).is_err()) return Err(core::io::Error(core::io::ErrorKind::OutOfMemory));
  buf.extend_from_slice(remaining_);
  remaining_ = remaining_.from(count);
  return Ok(count);
}

} // namespace vesk::alloc::io

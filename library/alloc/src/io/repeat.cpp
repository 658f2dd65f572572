/*
 * Fills whatever range it is given with the one stored byte, so no operation here can fail or
 * report an end of stream.
 */
#include "alloc/src/io/repeat.h"

#include "core/src/fmt/builders.h"

namespace vesk::alloc::io {

Result<usize> Repeat::read(SliceMut<u8> bytes) {
  if (!bytes.is_empty()) __builtin_memset(bytes.data(), byte_, bytes.len());
  return Ok(bytes.len());
}

Result<usize> Repeat::read_vectored(Slice<IoSliceMut> slices) {
  usize total = 0;
  // Dereferencing without a check holds because `read` above returns only Ok.
  for (const IoSliceMut& slice : slices) total += *read(slice.as_mut_slice());
  return Ok(total);
}

Result<void> Repeat::read_buf(BorrowedBufCursor cursor) {
  const usize count = cursor.capacity();
  if (count != 0) __builtin_memset(cursor.as_mut(), byte_, count);
  // Advancing comes after the fill, so the cursor counts only bytes already written.
  cursor.advance(count);
  return Ok();
}

Result<void> Repeat::read_exact(SliceMut<u8> bytes) {
  if (!bytes.is_empty()) __builtin_memset(bytes.data(), byte_, bytes.len());
  return Ok();
}

} // namespace vesk::alloc::io

namespace vesk::core::fmt {

Result Debug<alloc::io::Repeat>::fmt(const alloc::io::Repeat&, Formatter& f) {
  return f.debug_struct("Repeat").finish_non_exhaustive();
}

} // namespace vesk::core::fmt

/*
 * Appends written bytes to a borrowed vector, through the vector's own append for single slices
 * and by direct copying for a list.
 */
#include "alloc/src/io/vec_writer.h"

namespace vesk::alloc::io {

core::io::Result<usize> VecWriter::write(Slice<u8> bytes) {
  vec_->extend_from_slice(bytes);
  return Ok(bytes.len());
}

core::io::Result<usize> VecWriter::write_vectored(Slice<core::io::IoSlice> slices) {
  usize total = 0;
  for (const core::io::IoSlice& slice : slices) total += slice.len();
  // The copies below do not check capacity, so the room must exist first; slices of 3, 0 and 5
  // bytes reserve 8.
  vec_->reserve(total);
  for (const core::io::IoSlice& slice : slices) {
    if (slice.is_empty()) continue;
    __builtin_memcpy(vec_->as_mut_ptr() + vec_->len(), slice.data(), slice.len());
    vec_->set_len(vec_->len() + slice.len());
  }
  return Ok(total);
}

core::io::Result<void> VecWriter::write_all(Slice<u8> bytes) {
  vec_->extend_from_slice(bytes);
  return Ok();
}

} // namespace vesk::alloc::io

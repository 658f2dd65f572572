/*
 * Computes seek targets with overflow checks, and writes into a fixed byte slice, where running
 * out of room shows up as a short count, not an error.
 */
#include "core/src/io/cursor.h"

namespace vesk::core::io {

namespace detail {

Result<u64> seek_target(SeekOrigin origin, u64 position, u64 length) {
  if (origin.whence == SeekOrigin::Whence::Start) return Ok(origin.offset);
  const u64 base = origin.whence == SeekOrigin::Whence::End ? length : position;
  const i64 offset = origin.signed_offset();
  u64 target;
  // From position 5, an offset of -7 subtracts the magnitude 7, which underflows and gives the
  // seek error.
  const bool out_of_range = offset >= 0 ? __builtin_add_overflow(base, static_cast<u64>(offset), &target)
                                        // The magnitude of a negative i64, without overflowing on the minimum.
                                        : __builtin_sub_overflow(base, static_cast<u64>(-(offset + 1)) + 1, &target);
  if (out_of_range) return Err(Error::from_static_message(INVALID_SEEK));
  return Ok(target);
}

} // namespace detail

Result<usize> Cursor<SliceMut<u8>>::write(Slice<u8> bytes) {
  const usize length = inner_.len();
  // A position past the end is clamped, so the room is 0, nothing is copied and the position stays
  // put.
  const usize start = pos_ < length ? static_cast<usize>(pos_) : length;
  const usize room = length - start;
  const usize count = bytes.len() < room ? bytes.len() : room;
  if (count != 0) __builtin_memcpy(inner_.data() + start, bytes.data(), count);
  pos_ += count;
  return Ok(count);
}

Result<usize> Cursor<SliceMut<u8>>::write_vectored(Slice<IoSlice> slices) {
  usize total = 0;
  for (const IoSlice& slice : slices) {
    const usize count = VESK_TRY(write(slice.as_slice()));
    total += count;
    // A short count means the slice is full, so later inputs could add nothing.
    if (count < slice.len()) break;
  }
  return Ok(total);
}

} // namespace vesk::core::io

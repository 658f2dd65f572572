/*
 * Turns seek requests into checked absolute positions and copies input into a fixed slice, the
 * arithmetic behind in-memory cursors. The seek function only computes a target and leaves storing
 * it to its caller, while the write functions move the caller's position through a reference.
 */
#include "core/src/io/cursor.h"

namespace vesk::core::io {

namespace detail {

Result<u64> seek_target(SeekOrigin origin, u64 position, u64 length) {
  if (origin.whence == SeekOrigin::Whence::Start) return Ok(origin.offset);
  // With length 10, End(-3) gives 7; Current(-3) from position 2 would fall below zero and takes
  // the error path.
  const u64 base = origin.whence == SeekOrigin::Whence::End ? length : position;
  const i64 offset = origin.signed_offset();
  u64 target;
  const bool out_of_range = offset >= 0 ? __builtin_add_overflow(base, static_cast<u64>(offset), &target)
                                        // The magnitude of a negative i64, without overflowing on the minimum.
                                        : __builtin_sub_overflow(base, static_cast<u64>(-(offset + 1)) + 1, &target);
  if (out_of_range) return Err(Error::from_static_message(INVALID_SEEK));
  return Ok(target);
}

usize write_into_slice(SliceMut<u8> bytes, u64& pos, Slice<u8> input) {
  const usize length = bytes.len();
  const usize start = pos < length ? static_cast<usize>(pos) : length;
  const usize room = length - start;
  const usize count = input.len() < room ? input.len() : room;
  if (count != 0) __builtin_memcpy(bytes.data() + start, input.data(), count);
  pos += count;
  return count;
}

usize write_vectored_into_slice(SliceMut<u8> bytes, u64& pos, Slice<IoSlice> slices) {
  usize total = 0;
  for (const IoSlice& slice : slices) {
    const usize count = write_into_slice(bytes, pos, slice.as_slice());
    total += count;
    // A short copy means the slice is full, so later slices cannot contribute.
    if (count < slice.len()) break;
  }
  return total;
}

} // namespace detail

} // namespace vesk::core::io

/*
 * Moves bytes between memory and a position the caller keeps: the reading half copies out of a
 * byte view, the writing half into a growable vector. Reads go through remaining, which treats a
 * position past the end as the end. Writes take two steps: prepare_write checks the limits,
 * reserves room and zeroes a gap, then place copies and relies on that having succeeded.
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
  // memcpy needs valid pointers even for zero bytes, so an empty copy is skipped altogether.
  if (count != 0) __builtin_memcpy(out, left.data(), count);
  pos += count;
  return count;
}

} // namespace

Slice<u8> CursorReading::remaining(Slice<u8> bytes, u64 pos) {
  // Comparing as u64 before the cast keeps a position wider than usize from being cut to a small,
  // wrong start.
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
    // A position already past the end stays put; setting it to the length would move it backwards.
    if (pos < bytes.len()) pos = bytes.len();
    return Err(Error::from_static_message(core::io::READ_EXACT_EOF));
  }
  take(bytes, pos, out.data(), out.len());
  return Ok();
}

Result<usize> CursorReading::read_to_end(Slice<u8> bytes, u64& pos, vec::Vec<u8>& buf) {
  const Slice<u8> left = remaining(bytes, pos);
  if (buf.try_reserve(left.len()).is_err()) return Err(Error(ErrorKind::OutOfMemory));
  buf.extend_from_slice(left);
  pos += left.len();
  return Ok(left.len());
}

Result<usize> CursorReading::read_to_string(Slice<u8> bytes, u64& pos, string::String& buf) {
  if (core::str::run_utf8_validation(remaining(bytes, pos)).is_err())
    return Err(Error::from_static_message(core::io::INVALID_UTF8));
  return read_to_end(bytes, pos, buf.as_mut_vec());
}

void CursorReading::consume(Slice<u8> bytes, u64& pos, usize amount) {
  const usize left = remaining(bytes, pos).len();
  pos += amount < left ? amount : left;
}

namespace {

// Makes room for `count` bytes at `pos`: checks that the end fits a vector,
// reserves it, and fills any gap between the length and the position with
// zeros. Nothing changes on failure.
Result<usize> prepare_write(vec::Vec<u8>& vec, u64 pos, usize count) {
  constexpr u64 LARGEST = static_cast<u64>(static_cast<usize>(-1) >> 1);
  u64 end;
  if (pos > LARGEST || __builtin_add_overflow(pos, static_cast<u64>(count), &end) || end > LARGEST)
    return Err(Error::from_static_message(CURSOR_POSITION_TOO_LARGE));
  const usize length = vec.len();
  const auto start = static_cast<usize>(pos);
  if (end > length && vec.try_reserve(static_cast<usize>(end) - length).is_err())
    return Err(Error(ErrorKind::OutOfMemory));
  if (start > length) {
    // With length 3, position 5 and two bytes to write, room for 4 more is reserved, bytes 3 and 4
    // become zero and the length becomes 5, so place can append from there.
    __builtin_memset(vec.as_mut_ptr() + length, 0, start - length);
    vec.set_len(start);
  }
  return Ok(start);
}

// Copies `input` to `start`, overwriting what is there and appending the
// rest; the room is reserved.
void place(vec::Vec<u8>& vec, usize start, Slice<u8> input) {
  const usize length = vec.len();
  // prepare_write leaves start at or below the length, so this difference cannot wrap. For length
  // 10, start 8 and 5 bytes, 2 overwrite, 3 are appended and the length becomes 13.
  const usize overlap = length - start < input.len() ? length - start : input.len();
  if (overlap != 0) __builtin_memcpy(vec.as_mut_ptr() + start, input.data(), overlap);
  if (overlap < input.len()) {
    __builtin_memcpy(vec.as_mut_ptr() + length, input.data() + overlap, input.len() - overlap);
    vec.set_len(length + input.len() - overlap);
  }
}

} // namespace

Result<usize> CursorVecWriting::write(vec::Vec<u8>& vec, u64& pos, Slice<u8> input) {
  // Returning early keeps an empty write at a far position from filling the gap with zeros.
  if (input.is_empty()) return Ok(usize{0});
  const usize start = VESK_TRY(prepare_write(vec, pos, input.len()));
  place(vec, start, input);
  pos = start + input.len();
  return Ok(input.len());
}

Result<usize> CursorVecWriting::write_vectored(vec::Vec<u8>& vec, u64& pos, Slice<core::io::IoSlice> slices) {
  usize total = 0;
  for (const core::io::IoSlice& slice : slices)
    if (__builtin_add_overflow(total, slice.len(), &total))
      return Err(Error::from_static_message(CURSOR_POSITION_TOO_LARGE));
  if (total == 0) return Ok(usize{0});
  usize at = VESK_TRY(prepare_write(vec, pos, total));
  for (const core::io::IoSlice& slice : slices) {
    // After each copy the length reaches at least the end of that slice, so the next start meets
    // the precondition of place without another prepare_write.
    place(vec, at, slice.as_slice());
    at += slice.len();
  }
  pos = at;
  return Ok(total);
}

} // namespace vesk::alloc::io::detail

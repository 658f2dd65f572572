/*
 * Builds the default behaviour of a reader on its basic read call: filling a range exactly,
 * reading into uninitialised room, and draining to the end. default_read_to_end probes while the
 * vector has little room, otherwise reads straight into spare capacity through read_buf and adapts
 * the read size. For strings, keep_if_utf8 takes back appended bytes that are not valid. The loops
 * here retry interrupted reads.
 */
#include "alloc/src/io/read.h"

#include "core/src/io/error/error.h"
#include "core/src/str/validations.h"

#include <limits>
#include <utility>

namespace vesk::alloc::io {

using core::io::Error;
using core::io::ErrorKind;

namespace {

// A read of `count` into a range of `limit` bytes.
void check_read_count(usize count, usize limit) {
  if (count > limit) [[unlikely]]
    core::io::detail::read_count_exceeds_limit(Location::caller());
}

// Reads once into a 32-byte stack array, retrying while interrupted, and
// appends what came; the count. Growing the vector for the append is
// fallible, and a failure is OutOfMemory.
Result<usize> probe(Read& reader, vec::Vec<u8>& buf) {
  u8 probe[PROBE_SIZE];
  for (;;) {
    auto read = reader.read(SliceMut<u8>(probe, PROBE_SIZE));
    if (read.is_err()) {
      if (read.error().is_interrupted()) continue;
      return Err(read.release_error());
    }
    const usize count = *read;
    check_read_count(count, PROBE_SIZE);
    if (count != 0) {
      if (buf.try_reserve(count).is_err()) return Err(Error(ErrorKind::OutOfMemory));
      __builtin_memcpy(buf.as_mut_ptr() + buf.len(), probe, count);
      buf.set_len(buf.len() + count);
    }
    return Ok(count);
  }
}

} // namespace

// Rounds hint plus 1024 up to a multiple of DEFAULT_BUF_SIZE; a sum that is already a multiple is
// kept. If either addition overflows, the result is one DEFAULT_BUF_SIZE.
usize max_read_size_for_hint(usize hint) {
  usize padded;
  if (__builtin_add_overflow(hint, usize{1024}, &padded)) return DEFAULT_BUF_SIZE;
  const usize rounded = padded / DEFAULT_BUF_SIZE * DEFAULT_BUF_SIZE;
  if (rounded == padded) return rounded;
  usize up;
  if (__builtin_add_overflow(rounded, DEFAULT_BUF_SIZE, &up)) return DEFAULT_BUF_SIZE;
  return up;
}

Result<usize> default_read_to_end(Read& reader, vec::Vec<u8>& buf, Option<usize> size_hint) {
  const usize start_len = buf.len();
  const usize start_cap = buf.capacity();
  const bool hinted = size_hint.is_some();
  usize max_read_size = hinted ? max_read_size_for_hint(*size_hint) : DEFAULT_BUF_SIZE;
  // Bytes of the spare capacity below this end hold defined values (left
  // there by an earlier read that initialised its window).
  usize initialized_end = buf.len();

  const auto spare = [&buf] { return buf.capacity() - buf.len(); };

  // Without a useful hint the source may be empty, and a probe finds that out before any growth.
  if ((!hinted || *size_hint == 0) && spare() < PROBE_SIZE) {
    const usize count = VESK_TRY(probe(reader, buf));
    if (count == 0) return Ok(usize{0});
  }

  for (;;) {
    // Until the vector first grows, small spare room is read through the
    // probe, so an exactly-sized vector reaches the end without growing.
    while (buf.capacity() == start_cap && spare() < PROBE_SIZE) {
      const usize count = VESK_TRY(probe(reader, buf));
      if (count == 0) return Ok(buf.len() - start_len);
    }

    if (spare() < PROBE_SIZE) {
      usize wanted;
      if (__builtin_add_overflow(buf.len(), PROBE_SIZE, &wanted)) return Err(Error(ErrorKind::OutOfMemory));
      usize doubled;
      if (__builtin_mul_overflow(buf.capacity(), usize{2}, &doubled)) doubled = ::std::numeric_limits<usize>::max();
      const usize new_cap = wanted > doubled ? wanted : doubled;
      if (buf.try_reserve_exact(new_cap - buf.len()).is_err()) return Err(Error(ErrorKind::OutOfMemory));
      // Growth may move the vector, and the fresh spare room holds nothing defined, so the old
      // mark is dropped.
      initialized_end = buf.len();
    }

    u8* const window_start = buf.as_mut_ptr() + buf.len();
    // The first test also keeps the subtraction from wrapping, as probes can carry the length past
    // the mark. Reusing a defined range as already initialised avoids filling it again before a
    // plain read.
    const bool reuse_initialized = initialized_end > buf.len() && initialized_end - buf.len() > PROBE_SIZE;
    const usize window_len = reuse_initialized         ? initialized_end - buf.len()
                             : spare() < max_read_size ? spare()
                                                       : max_read_size;
    BorrowedBuf window = reuse_initialized ? BorrowedBuf(SliceMut<u8>(window_start, window_len))
                                           : BorrowedBuf::uninit(window_start, window_len);
    for (;;) {
      auto read = reader.read_buf(window.unfilled());
      if (read.is_ok()) break;
      if (read.error().is_interrupted()) continue;
      return Err(read.release_error());
    }

    // The cursor's own check keeps the count within the window.
    const usize count = window.len();
    if (count == 0) return Ok(buf.len() - start_len);
    buf.set_len(buf.len() + count);

    const bool ended_initialized = window.is_init();
    // With length 100 before the read and a window of 8192 bytes initialised in full, the mark
    // becomes 8292; if 1000 bytes came, the length is now 1100 and the next window reuses the
    // remaining 7192.
    if (ended_initialized) initialized_end = static_cast<usize>(window_start + window_len - buf.as_mut_ptr());

    // A window left partly uninitialised shows that the reader needs no clearing, so the cap is
    // lifted. Otherwise it doubles only after a read filled it whole, which limits the
    // initialising done for a reader that returns little at a time. A hinted cap stays fixed.
    if (!hinted) {
      if (!ended_initialized)
        max_read_size = ::std::numeric_limits<usize>::max();
      else if (count == max_read_size)
        max_read_size = max_read_size > ::std::numeric_limits<usize>::max() / 2 ? ::std::numeric_limits<usize>::max()
                                                                                : max_read_size * 2;
    }
  }
}

namespace detail {

// Checks only the bytes from old_len on, so the text before them must already be valid. If the
// read failed midway, valid bytes stay and its error is returned; invalid ones are cut off, and
// the read error still wins over the UTF-8 one.
Result<usize> keep_if_utf8(string::String& buf, usize old_len, Result<usize> appended) {
  vec::Vec<u8>& bytes = buf.as_mut_vec();
  const Slice<u8> added(bytes.as_ptr() + old_len, bytes.len() - old_len);
  if (core::str::run_utf8_validation(added).is_ok()) return appended;
  bytes.truncate(old_len);
  if (appended.is_err()) return appended;
  return Err(Error::from_static_message(core::io::INVALID_UTF8));
}

} // namespace detail

Result<usize> default_read_to_string(Read& reader, string::String& buf, Option<usize> size_hint) {
  return append_to_string(buf, [&](vec::Vec<u8>& bytes) { return default_read_to_end(reader, bytes, size_hint); });
}

Result<usize> Read::read_vectored(Slice<IoSliceMut> slices) {
  for (const IoSliceMut& slice : slices)
    if (!slice.is_empty()) return read(slice.as_mut_slice());
  return read(SliceMut<u8>());
}

bool Read::is_read_vectored() const { return false; }

Result<void> Read::read_buf(BorrowedBufCursor cursor) {
  // Plain read takes a slice of defined bytes, so the room is initialised first;
  // default_read_to_end later sees this through is_init.
  const SliceMut<u8> room = cursor.ensure_init();
  const usize count = VESK_TRY(read(room));
  cursor.advance(count);
  return Ok();
}

Result<void> Read::read_exact(SliceMut<u8> bytes) {
  while (!bytes.is_empty()) {
    auto read = this->read(bytes);
    if (read.is_err()) {
      if (read.error().is_interrupted()) continue;
      return Err(read.release_error());
    }
    const usize count = *read;
    if (count == 0) return Err(Error::from_static_message(core::io::READ_EXACT_EOF));
    check_read_count(count, bytes.len());
    bytes = bytes.subslice(count, bytes.len());
  }
  return Ok();
}

Result<void> Read::read_buf_exact(BorrowedBufCursor cursor) {
  while (cursor.capacity() != 0) {
    // read_buf returns no count and gets its own copy of the cursor, so progress shows only as a
    // change in written().
    const usize before = cursor.written();
    auto read = read_buf(cursor);
    if (read.is_err()) {
      if (read.error().is_interrupted()) continue;
      return Err(read.release_error());
    }
    if (cursor.written() == before) return Err(Error::from_static_message(core::io::READ_EXACT_EOF));
  }
  return Ok();
}

Result<usize> Read::read_to_end(vec::Vec<u8>& buf) { return default_read_to_end(*this, buf, None); }

Result<usize> Read::read_to_string(string::String& buf) { return default_read_to_string(*this, buf, None); }

} // namespace vesk::alloc::io

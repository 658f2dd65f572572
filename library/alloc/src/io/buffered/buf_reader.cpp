/*
 * Serves reads from a window of unread bytes, pos_ up to filled_, over one fixed storage. When the
 * window is empty, a small read refills it with one inner read, and a read at least as large as
 * the storage goes around it. Exact reads that the window cannot satisfy run Read's default loops
 * through an adapter that leads back here. Reads to the end drain the window, then hand over to
 * the inner reader.
 */
#include "alloc/src/io/buffered/buf_reader.h"

#include "core/src/str/validations.h"

#include <limits>

namespace vesk::alloc::io::detail {

using core::io::Error;
using core::io::ErrorKind;

Result<vec::Vec<u8>> try_read_storage(usize capacity) {
  auto storage = vec::Vec<u8>::try_with_capacity(capacity);
  if (storage.is_err()) return Err(Error::from_static_message(READ_BUFFER_ALLOCATION));
  return Ok(storage.release_value());
}

void ReadBuffer::backshift() {
  const usize unread = filled_ - pos_;
  // The ranges may overlap, hence memmove: with pos_ 2 and filled_ 10, eight bytes move down by
  // two.
  if (pos_ != 0 && unread != 0) __builtin_memmove(storage_.as_mut_ptr(), storage_.as_ptr() + pos_, unread);
  filled_ = unread;
  pos_ = 0;
}

Result<Slice<u8>> ReadBuffer::refill(Read& inner) {
  if (pos_ < filled_) return Ok(buffer());
  // One read into the whole buffer, never more than a signed size can
  // count (the platform's read takes no more).
  constexpr usize MAX_READ = static_cast<usize>(::std::numeric_limits<i64>::max());
  const usize window = capacity() < MAX_READ ? capacity() : MAX_READ;
  BorrowedBuf target = init_ ? BorrowedBuf(SliceMut<u8>(storage_.as_mut_ptr(), window))
                             : BorrowedBuf::uninit(storage_.as_mut_ptr(), window);
  auto read = inner.read_buf(target.unfilled());
  // Reset before the error check, so a failed read leaves an empty window rather than stale bytes.
  pos_ = 0;
  if (read.is_err()) {
    filled_ = 0;
    return Err(read.release_error());
  }
  filled_ = target.len();
  if (target.is_init()) init_ = true;
  return Ok(buffer());
}

Result<usize> ReadBuffer::read_cold(Read& inner, SliceMut<u8> dest) {
  // The window must be empty first, or later bytes would be delivered before the buffered ones.
  // With capacity 8192, a destination of 8192 bytes bypasses the buffer and one of 8191 refills
  // it.
  if (pos_ == filled_ && dest.len() >= capacity()) {
    discard();
    return inner.read(dest);
  }
  const Slice<u8> available = VESK_TRY(fill_buf(inner));
  // The count may fall short of the request: 30 buffered bytes and a 100-byte destination yield
  // 30, without an inner read.
  const usize count = dest.len() < available.len() ? dest.len() : available.len();
  copy_out(dest.data(), count);
  return Ok(count);
}

Result<void> ReadBuffer::read_buf(Read& inner, BorrowedBufCursor cursor) {
  if (pos_ == filled_ && cursor.capacity() >= capacity()) {
    discard();
    return inner.read_buf(cursor);
  }
  const Slice<u8> available = VESK_TRY(fill_buf(inner));
  const usize count = cursor.capacity() < available.len() ? cursor.capacity() : available.len();
  cursor.append(available.to(count));
  pos_ += count;
  return Ok();
}

namespace {

// A Read that reads through a ReadBuffer, so the default whole-buffer
// loops of Read run over the buffered reads.
class Through final : public Read {
public:
  // Borrows both objects, so it must not outlive the call that creates it.
  Through(ReadBuffer& buf, Read& inner) : buf_(&buf), inner_(&inner) {}
  Result<usize> read(SliceMut<u8> bytes) override { return buf_->read(*inner_, bytes); }
  Result<void> read_buf(BorrowedBufCursor cursor) override { return buf_->read_buf(*inner_, cursor); }

private:
  ReadBuffer* buf_;
  Read* inner_;
};

} // namespace

Result<void> ReadBuffer::read_exact(Read& inner, SliceMut<u8> dest) {
  if (filled_ - pos_ >= dest.len()) {
    if (dest.len() != 0) copy_out(dest.data(), dest.len());
    return Ok();
  }
  Through through(*this, inner);
  return through.Read::read_exact(dest);
}

Result<void> ReadBuffer::read_buf_exact(Read& inner, BorrowedBufCursor cursor) {
  if (filled_ - pos_ >= cursor.capacity()) {
    const usize count = cursor.capacity();
    cursor.append(buffer().to(count));
    pos_ += count;
    return Ok();
  }
  Through through(*this, inner);
  return through.Read::read_buf_exact(cursor);
}

Result<usize> ReadBuffer::read_to_end(Read& inner, vec::Vec<u8>& buf) {
  const Slice<u8> buffered = buffer();
  const usize count = buffered.len();
  if (count != 0) {
    // Amortised growth: at least twice the old capacity and at least 8.
    if (buf.capacity() - buf.len() < count) {
      usize needed;
      if (__builtin_add_overflow(buf.len(), count, &needed)) return Err(Error(ErrorKind::OutOfMemory));
      // Doubling is clamped at the largest usize. With length and capacity 100 and 30 bytes
      // buffered, needed is 130 and grown 200, so 100 more are reserved.
      usize grown = buf.capacity() > ::std::numeric_limits<usize>::max() / 2 ? ::std::numeric_limits<usize>::max()
                                                                             : buf.capacity() * 2;
      if (grown < 8) grown = 8;
      if (grown < needed) grown = needed;
      if (buf.try_reserve_exact(grown - buf.len()).is_err()) return Err(Error(ErrorKind::OutOfMemory));
    }
    __builtin_memcpy(buf.as_mut_ptr() + buf.len(), buffered.data(), count);
    buf.set_len(buf.len() + count);
  }
  // Comes after the copy, so a failed reservation above returns with the bytes still buffered.
  discard();
  const usize rest = VESK_TRY(inner.read_to_end(buf));
  return Ok(count + rest);
}

Result<usize> ReadBuffer::read_to_string(Read& inner, string::String& buf) {
  if (buf.is_empty()) return append_to_string(buf, [&](vec::Vec<u8>& bytes) { return read_to_end(inner, bytes); });
  vec::Vec<u8> bytes;
  VESK_TRY(read_to_end(inner, bytes));
  // On invalid text the string is untouched, but the bytes have already been taken from the
  // reader.
  if (core::str::run_utf8_validation(bytes.as_slice()).is_err())
    return Err(Error::from_static_message(core::io::INVALID_UTF8));
  buf.push_str(Str::from_utf8_unchecked(bytes.as_ptr(), bytes.len()));
  return Ok(bytes.len());
}

} // namespace vesk::alloc::io::detail

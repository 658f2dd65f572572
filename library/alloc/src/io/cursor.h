// The cursors that read: Cursor<Slice<u8>> (over borrowed bytes),
// Cursor<SliceMut<u8>> (over borrowed writable bytes) and Cursor<Vec<u8>>
// (owning its vector), each a Read and a BufRead; the last two also write.
// The position and seeking are those of every Cursor
// (core/src/io/cursor.h).
//
// Reading starts at min(position, length): a read copies min(bytes left,
// room) and moves the position by the count copied, so at or past the end
// it reads 0 and leaves the position where it is. fill_buf gives the bytes
// from min(position, length) on; consume moves the position by at most
// the count fill_buf gave. read_exact of more than is left moves the
// position to the end and fails with "failed to fill whole buffer"
// (UnexpectedEof); read_to_end appends everything left at once and moves
// to the end; read_to_string does so only when what is left is UTF-8 and
// otherwise fails with "stream did not contain valid UTF-8" (InvalidData)
// with the string and the position unchanged. A position beyond the
// address space reads as the end.
//
// Writing into a SliceMut cursor never grows it: a write starts at
// min(position, length), copies what fits and moves the position by the
// count copied (write_all of what does not fit fails with "failed to write
// whole buffer", WriteZero).
//
// Writing into a Vec cursor overwrites from the position on and extends the
// vector past its end; a position beyond the end first fills the gap with
// zeros. Every write takes all its bytes and moves the position past them.
// A position plus count beyond the largest possible vector (isize's
// maximum) fails with "cursor position exceeds the largest vector length"
// (InvalidInput), and a growth the allocator refuses with OutOfMemory; both
// leave the vector and the position unchanged. An empty write changes
// nothing. A vectored write reserves its total once.
//
// Only read_to_end, read_to_string and the Vec cursor's writes allocate,
// fallibly: a failure is OutOfMemory, the caller's buffer and the position
// unchanged.
#pragma once

#include "alloc/src/io/buf_read.h"
#include "alloc/src/io/read.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/io/cursor.h"

#include <utility>

namespace vesk::alloc::io::detail {

// The reading operations over `bytes` at `*pos`; the cursors forward here.
struct [[gnu::visibility("default")]] CursorReading {
  static Slice<u8> remaining(Slice<u8> bytes, u64 pos);
  static Result<usize> read(Slice<u8> bytes, u64 & pos, SliceMut<u8> out);
  static Result<usize> read_vectored(Slice<u8> bytes, u64 & pos, Slice<IoSliceMut> slices);
  static Result<void> read_buf(Slice<u8> bytes, u64 & pos, BorrowedBufCursor cursor);
  static Result<void> read_exact(Slice<u8> bytes, u64 & pos, SliceMut<u8> out);
  static Result<usize> read_to_end(Slice<u8> bytes, u64 & pos, vec::Vec<u8> & buf);
  static Result<usize> read_to_string(Slice<u8> bytes, u64 & pos, string::String & buf);
  static void consume(Slice<u8> bytes, u64 & pos, usize amount);
};

inline constexpr core::io::StaticErrorMessage CURSOR_POSITION_TOO_LARGE{
    "cursor position exceeds the largest vector length", core::io::ErrorKind::InvalidInput};

// The writing operations of a cursor over a growable vector.
struct [[gnu::visibility("default")]] CursorVecWriting {
  static Result<usize> write(vec::Vec<u8> & vec, u64 & pos, Slice<u8> input);
  static Result<usize> write_vectored(vec::Vec<u8> & vec, u64 & pos, Slice<core::io::IoSlice> slices);
};

// Read and BufRead over a cursor whose inner value `bytes()` views.
template <class T> class ReadingCursor : public core::io::detail::CursorState<T>, public Read, public BufRead {
public:
  using core::io::detail::CursorState<T>::CursorState;

  // The bytes from min(position, length) on.
  Slice<u8> remaining_slice() const { return CursorReading::remaining(bytes(), this->pos_); }
  bool is_empty() const { return remaining_slice().is_empty(); }

  Result<usize> read(SliceMut<u8> out) override { return CursorReading::read(bytes(), this->pos_, out); }
  Result<usize> read_vectored(Slice<IoSliceMut> slices) override {
    return CursorReading::read_vectored(bytes(), this->pos_, slices);
  }
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedBufCursor cursor) override {
    return CursorReading::read_buf(bytes(), this->pos_, cursor);
  }
  Result<void> read_exact(SliceMut<u8> out) override { return CursorReading::read_exact(bytes(), this->pos_, out); }
  Result<usize> read_to_end(vec::Vec<u8>& buf) override { return CursorReading::read_to_end(bytes(), this->pos_, buf); }
  Result<usize> read_to_string(string::String& buf) override {
    return CursorReading::read_to_string(bytes(), this->pos_, buf);
  }

  Result<Slice<u8>> fill_buf() override { return Ok(remaining_slice()); }
  void consume(usize amount) override { CursorReading::consume(bytes(), this->pos_, amount); }

protected:
  ReadingCursor(const ReadingCursor&) = default;
  ReadingCursor(ReadingCursor&&) noexcept = default;
  ReadingCursor& operator=(const ReadingCursor&) = default;
  ReadingCursor& operator=(ReadingCursor&&) noexcept = default;
  ~ReadingCursor() = default;

private:
  Slice<u8> bytes() const {
    if constexpr (requires { this->inner_.as_slice(); })
      return this->inner_.as_slice();
    else
      return this->inner_;
  }
};

} // namespace vesk::alloc::io::detail

namespace vesk::core::io {

template <> class Cursor<Slice<u8>> final : public alloc::io::detail::ReadingCursor<Slice<u8>> {
public:
  using ReadingCursor::ReadingCursor;
};

template <> class Cursor<SliceMut<u8>> final : public alloc::io::detail::ReadingCursor<SliceMut<u8>>, public Write {
public:
  using ReadingCursor::ReadingCursor;

  Result<usize> write(Slice<u8> bytes) override { return Ok(detail::write_into_slice(inner_, pos_, bytes)); }
  Result<usize> write_vectored(Slice<IoSlice> slices) override {
    return Ok(detail::write_vectored_into_slice(inner_, pos_, slices));
  }
  bool is_write_vectored() const override { return true; }
};

template <>
class Cursor<alloc::vec::Vec<u8>> final : public alloc::io::detail::ReadingCursor<alloc::vec::Vec<u8>>, public Write {
public:
  using ReadingCursor::ReadingCursor;

  Result<usize> write(Slice<u8> bytes) override {
    return alloc::io::detail::CursorVecWriting::write(inner_, pos_, bytes);
  }
  Result<usize> write_vectored(Slice<IoSlice> slices) override {
    return alloc::io::detail::CursorVecWriting::write_vectored(inner_, pos_, slices);
  }
  bool is_write_vectored() const override { return true; }
};

} // namespace vesk::core::io

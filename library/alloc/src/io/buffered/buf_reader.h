// BufReader: a reader that reads ahead into a buffer of its own and serves
// small reads from it.
//
// The buffer is allocated once, at construction, and never grows: 8192
// bytes by default (DEFAULT_BUF_SIZE) or the capacity given. `try_new` and
// `try_with_capacity` are the fallible forms for the library's own readers:
// when the buffer cannot be allocated they yield "failed to allocate read
// buffer" (OutOfMemory) instead of ending the process. The reader owns its
// inner reader (move-only) and frees the buffer when destroyed; unread
// buffered bytes are then lost.
//
// Reading:
// - `fill_buf` refills only when every buffered byte has been consumed,
//   with one read of the inner reader into the whole buffer; an error of
//   that read empties the buffer and is returned. `consume(n)` marks at
//   most the buffered count used.
// - `read` into a destination at least as long as the capacity, with
//   nothing buffered, bypasses the buffer: the inner reader fills the
//   destination directly. Smaller reads are served from the buffer.
// - `read_exact` takes whole from the buffer when it holds enough, and
//   otherwise loops over `read` like every reader.
// - `read_to_end` and `read_to_string` drain the buffer first, then read
//   the rest from the inner reader; read_to_string into a non-empty string
//   validates the whole appended text at once and leaves the string
//   unchanged when it is not UTF-8 (a buffered tail may end inside a
//   multi-byte sequence that the inner reader completes).
// - `discard_buffer` forgets the buffered bytes; `backshift` moves them to
//   the front of the buffer.
// The inherited `read_until`/`read_line` of BufRead work over fill_buf.
//
// `R` is any reader (derived from io::Read), held by value.
#pragma once

#include "alloc/src/io/buf_read.h"
#include "alloc/src/io/read.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/error/error.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"

#include <utility>

namespace vesk::alloc::io {

inline constexpr core::io::StaticErrorMessage READ_BUFFER_ALLOCATION{"failed to allocate read buffer",
                                                                     core::io::ErrorKind::OutOfMemory};

namespace detail {

// The buffer of a BufReader and the algorithms over it; every operation
// takes the inner reader. The rarely taken paths are out of line.
class [[gnu::visibility("default")]] ReadBuffer {
public:
  explicit ReadBuffer(vec::Vec<u8> && storage) : storage_(::std::move(storage)) {}
  ReadBuffer(ReadBuffer && other) noexcept
      : storage_(::std::move(other.storage_)), pos_(other.pos_), filled_(other.filled_), init_(other.init_) {
    other.pos_ = other.filled_ = 0;
  }
  ReadBuffer& operator=(ReadBuffer&&) = delete;

  usize capacity() const { return storage_.capacity(); }
  usize pos() const { return pos_; }
  usize filled() const { return filled_; }
  Slice<u8> buffer() const { return Slice<u8>(storage_.as_ptr() + pos_, filled_ - pos_); }
  void consume(usize amount) { pos_ = amount < filled_ - pos_ ? pos_ + amount : filled_; }
  void discard() { pos_ = filled_ = 0; }
  void backshift();

  Result<Slice<u8>> fill_buf(Read & inner) {
    if (pos_ < filled_) [[likely]]
      return Ok(buffer());
    return refill(inner);
  }

  Result<usize> read(Read & inner, SliceMut<u8> dest) {
    // Served from what is buffered without a call: the common small read.
    const usize available = filled_ - pos_;
    if (dest.len() <= available && dest.len() != 0) [[likely]] {
      copy_out(dest.data(), dest.len());
      return Ok(dest.len());
    }
    return read_cold(inner, dest);
  }

  Result<void> read_buf(Read & inner, BorrowedBufCursor cursor);
  Result<void> read_exact(Read & inner, SliceMut<u8> dest);
  Result<void> read_buf_exact(Read & inner, BorrowedBufCursor cursor);
  Result<usize> read_to_end(Read & inner, vec::Vec<u8> & buf);
  Result<usize> read_to_string(Read & inner, string::String & buf);

private:
  [[gnu::noinline]] Result<Slice<u8>> refill(Read & inner);
  [[gnu::noinline]] Result<usize> read_cold(Read & inner, SliceMut<u8> dest);
  // Copies `count` buffered bytes (at most the buffered count) to `dest`
  // and consumes them.
  void copy_out(u8 * dest, usize count) {
    const u8* from = storage_.as_ptr() + pos_;
    if (count == 1)
      *dest = *from;
    else
      __builtin_memcpy(dest, from, count);
    pos_ += count;
  }

  // Only the storage's capacity is used; its length stays 0.
  vec::Vec<u8> storage_;
  usize pos_ = 0;
  usize filled_ = 0;
  // Every byte of the storage holds a defined value: set once a read has
  // initialised the whole buffer, so it is never cleared again.
  bool init_ = false;
};

[[gnu::visibility("default")]] Result<vec::Vec<u8>> try_read_storage(usize capacity);

} // namespace detail

template <class R> class BufReader final : public Read, public BufRead {
public:
  explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, ::std::move(inner)) {}
  BufReader(usize capacity, R inner) : buf_(vec::Vec<u8>::with_capacity(capacity)), inner_(::std::move(inner)) {}

  static Result<BufReader> try_new(R inner) { return try_with_capacity(DEFAULT_BUF_SIZE, ::std::move(inner)); }
  static Result<BufReader> try_with_capacity(usize capacity, R inner) {
    auto storage = detail::try_read_storage(capacity);
    if (storage.is_err()) return Err(storage.release_error());
    return Ok(BufReader(detail::ReadBuffer(storage.release_value()), ::std::move(inner)));
  }

  BufReader(BufReader&&) noexcept(::std::is_nothrow_move_constructible_v<R>) = default;
  BufReader& operator=(BufReader&&) = delete;

  const R& get_ref() const { return inner_; }
  // Reading from the inner reader directly loses the buffered bytes'
  // order; the caller keeps track.
  R& get_mut() { return inner_; }
  // The inner reader; the buffered bytes are lost.
  R into_inner() && { return ::std::move(inner_); }

  usize capacity() const { return buf_.capacity(); }
  // The bytes buffered and not consumed, without reading.
  Slice<u8> buffer() const { return buf_.buffer(); }
  void discard_buffer() { buf_.discard(); }
  // Moves the unread bytes to the front of the buffer.
  void backshift() { buf_.backshift(); }

  Result<usize> read(SliceMut<u8> bytes) override { return buf_.read(inner_, bytes); }
  Result<void> read_buf(BorrowedBufCursor cursor) override { return buf_.read_buf(inner_, cursor); }
  Result<void> read_exact(SliceMut<u8> bytes) override { return buf_.read_exact(inner_, bytes); }
  Result<void> read_buf_exact(BorrowedBufCursor cursor) override { return buf_.read_buf_exact(inner_, cursor); }
  Result<usize> read_to_end(vec::Vec<u8>& buf) override { return buf_.read_to_end(inner_, buf); }
  Result<usize> read_to_string(string::String& buf) override { return buf_.read_to_string(inner_, buf); }

  Result<Slice<u8>> fill_buf() override { return buf_.fill_buf(inner_); }
  void consume(usize amount) override { buf_.consume(amount); }

private:
  BufReader(detail::ReadBuffer&& buf, R&& inner) : buf_(::std::move(buf)), inner_(::std::move(inner)) {}

  detail::ReadBuffer buf_;
  R inner_;
};

} // namespace vesk::alloc::io

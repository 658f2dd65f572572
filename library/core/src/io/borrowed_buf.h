// BorrowedBuf and BorrowedBufCursor: a caller-owned byte buffer that a
// reader fills from the front, and the writable view of its unfilled tail.
//
// A BorrowedBuf borrows its bytes (it never frees them) and records how many
// are filled (never more than the capacity) and whether every byte of the
// buffer is known to hold a defined value (the initialized flag). Filling
// the whole buffer makes every byte defined, so it sets the flag too.
//
// A reader gets a cursor, copies bytes to the cursor's start (`as_mut`) and
// then `advance`s it by the count it wrote; a reader that wants a plain
// byte range calls `ensure_init`, which zeroes the tail once when the
// buffer is not initialized. A failed read leaves "filled" unchanged.
// A cursor borrows its BorrowedBuf and must not outlive it; copies of a
// cursor all move the same buffer forward.
//
// Advancing a cursor by more than its capacity panics "number of read
// bytes exceeds limit": this is the check that catches a reader which
// reports more bytes than the window it was given. Nothing allocates.
#pragma once

#include "core/src/fmt/fwd.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::core::io {

namespace detail {
// "number of read bytes exceeds limit": a reader reported `count` bytes for
// a window of `limit`.
[[noreturn, gnu::cold, gnu::visibility("default")]] void read_count_exceeds_limit(const panic::Location& location);
} // namespace detail

class BorrowedBufCursor;

class BorrowedBuf {
public:
  // Over bytes that all hold defined values: initialized from the start.
  BorrowedBuf(SliceMut<u8> bytes) : buf_(bytes.data()), capacity_(bytes.len()), filled_(0), init_(true) {}
  // Over `capacity` bytes at `start` whose contents may be undefined.
  static BorrowedBuf uninit(u8* start, usize capacity) { return BorrowedBuf(start, capacity, false); }

  BorrowedBuf(const BorrowedBuf&) = delete;
  BorrowedBuf& operator=(const BorrowedBuf&) = delete;

  usize capacity() const { return capacity_; }
  // The filled count.
  usize len() const { return filled_; }
  bool is_init() const { return init_; }
  Slice<u8> filled() const { return Slice<u8>(buf_, filled_); }
  SliceMut<u8> filled_mut() { return SliceMut<u8>(buf_, filled_); }
  // The cursor over the unfilled tail.
  inline BorrowedBufCursor unfilled();
  // Forgets the filled bytes; the flag stays.
  void clear() { filled_ = 0; }
  // The caller has given every byte a defined value.
  void set_init() { init_ = true; }

private:
  friend class BorrowedBufCursor;
  BorrowedBuf(u8* start, usize capacity, bool init) : buf_(start), capacity_(capacity), filled_(0), init_(init) {}

  u8* buf_;
  usize capacity_;
  usize filled_;
  bool init_;
};

class BorrowedBufCursor {
public:
  // The room left.
  usize capacity() const { return buf_->capacity_ - buf_->filled_; }
  // The bytes filled through this cursor (or its copies) since it was made.
  usize written() const { return buf_->filled_ - start_; }
  // Whether the unfilled bytes hold defined values.
  bool is_init() const { return buf_->init_; }
  // Where the next byte goes; the caller writes at most `capacity()` bytes
  // there and then advances. The bytes may be undefined.
  u8* as_mut() const { return buf_->buf_ + buf_->filled_; }
  // The unfilled tail as defined bytes: zeroed first unless initialized.
  SliceMut<u8> ensure_init() const {
    if (!buf_->init_) {
      if (capacity() != 0) __builtin_memset(as_mut(), 0, capacity());
      buf_->init_ = true;
    }
    return SliceMut<u8>(as_mut(), capacity());
  }
  // Marks `n` more bytes filled. Panics "number of read bytes exceeds
  // limit" when `n` exceeds the capacity.
  void advance(usize n, panic::Location at = panic::Location::caller()) const {
    if (n > capacity()) [[unlikely]]
      detail::read_count_exceeds_limit(at);
    buf_->filled_ += n;
    if (buf_->filled_ == buf_->capacity_) buf_->init_ = true;
  }
  // Copies `bytes` to the start and advances past them; panics as
  // `advance` when they do not fit.
  void append(Slice<u8> bytes, panic::Location at = panic::Location::caller()) const {
    if (bytes.len() > capacity()) [[unlikely]]
      detail::read_count_exceeds_limit(at);
    if (!bytes.is_empty()) __builtin_memcpy(as_mut(), bytes.data(), bytes.len());
    advance(bytes.len(), at);
  }

private:
  friend class BorrowedBuf;
  explicit BorrowedBufCursor(BorrowedBuf& buf) : buf_(&buf), start_(buf.filled_) {}

  BorrowedBuf* buf_;
  usize start_;
};

BorrowedBufCursor BorrowedBuf::unfilled() { return BorrowedBufCursor(*this); }

} // namespace vesk::core::io

namespace vesk::core::fmt {
// BorrowedBuf { init: true, filled: 3, capacity: 8 }
template <> struct Debug<io::BorrowedBuf> {
  [[gnu::visibility("default")]] static result::Result<void, Error> fmt(const io::BorrowedBuf& buf, Formatter& f);
};
} // namespace vesk::core::fmt

// Cursor<T>: an in-memory stream over T, holding the inner value and a
// 64-bit position.
//
// Every Cursor seeks: Start(n) goes to n, End(k) and Current(k) to the
// length or the position plus k; a target below 0 or past the largest u64
// fails with "invalid seek to a negative or overflowing position"
// (InvalidInput) and leaves the position alone. A position past the end is
// allowed.
//
// Cursor<Slice<u8>> reads; Cursor<SliceMut<u8>> and Cursor<Vec<u8>> read
// and write. Reading needs Read and BufRead, which live in the heap layer,
// so those cursors are declared here and defined in alloc/src/io/cursor.h:
// a use without that header does not compile rather than silently losing
// the reading half. The writing rule of the fixed slice is here
// (detail::write_into_slice), next to the rest of Write. Nothing here
// allocates.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/io/write.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

#include <utility>

namespace vesk::alloc::vec {
template <class T> class Vec;
} // namespace vesk::alloc::vec

namespace vesk::core::io {

namespace detail {
inline constexpr StaticErrorMessage INVALID_SEEK{"invalid seek to a negative or overflowing position",
                                                 ErrorKind::InvalidInput};
// The target of `origin` from a position and a length, or the seek error.
[[gnu::visibility("default")]] Result<u64> seek_target(SeekOrigin origin, u64 position, u64 length);

// What every Cursor has: the inner value, the position, and seeking over
// the inner value's length.
template <class T> class CursorState : public Seek {
public:
  explicit CursorState(T inner) : inner_(::std::move(inner)), pos_(0) {}

  const T& get_ref() const { return inner_; }
  T& get_mut() { return inner_; }
  T into_inner() && { return ::std::move(inner_); }
  u64 position() const { return pos_; }
  void set_position(u64 position) { pos_ = position; }

  Result<u64> seek(SeekOrigin origin) override {
    const u64 target = VESK_TRY(seek_target(origin, pos_, static_cast<u64>(inner_.len())));
    pos_ = target;
    return Ok(target);
  }
  Result<u64> stream_position() override { return Ok(pos_); }

protected:
  CursorState(const CursorState&) = default;
  CursorState(CursorState&&) noexcept = default;
  CursorState& operator=(const CursorState&) = default;
  CursorState& operator=(CursorState&&) noexcept = default;
  ~CursorState() = default;

  T inner_;
  u64 pos_;
};
} // namespace detail

template <class T> class Cursor final : public detail::CursorState<T> {
public:
  using detail::CursorState<T>::CursorState;
};

namespace detail {
// Writing into a fixed slice at `pos`: the write starts at min(position,
// length), copies min(room left, input length) bytes and moves the position
// by the count copied, so a full slice takes 0 bytes (and write_all of what
// does not fit fails with "failed to write whole buffer", WriteZero).
[[gnu::visibility("default")]] usize write_into_slice(SliceMut<u8> bytes, u64& pos, Slice<u8> input);
[[gnu::visibility("default")]] usize write_vectored_into_slice(SliceMut<u8> bytes, u64& pos, Slice<IoSlice> slices);
} // namespace detail

// The reading cursors (alloc/src/io/cursor.h).
template <> class Cursor<Slice<u8>>;
template <> class Cursor<SliceMut<u8>>;
template <> class Cursor<alloc::vec::Vec<u8>>;

} // namespace vesk::core::io

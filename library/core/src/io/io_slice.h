// IoSlice and IoSliceMut: the scatter/gather views of vectored reads and
// writes.
//
// Each is laid out exactly as the platform's `struct iovec` (base pointer,
// then the length as an unsigned 64-bit count), so an array of them goes to
// `readv`/`writev` unchanged. Both borrow the bytes they view and never free
// them. Advancing a view moves its start forward; advancing a list of views
// drops the views it covers and advances the first one left. Both panic on
// an advance past the end. Debug prints the viewed bytes as a list.
// Nothing allocates.
#pragma once

#include "core/src/fmt/fwd.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

#include <cstddef>

namespace vesk::core::io {

namespace detail {
// "advancing IoSlice beyond its length"
[[noreturn, gnu::cold, gnu::visibility("default")]] void advance_slice_failed(const panic::Location& location);
// "advancing io slices beyond their length"
[[noreturn, gnu::cold, gnu::visibility("default")]] void advance_slices_failed(const panic::Location& location);

// Drops the leading views that `n` covers (an empty view is always
// covered), then advances the first one left by the rest of `n`.
template <class View> void advance_views(SliceMut<View>& views, usize n, const panic::Location& at) {
  usize remove = 0;
  usize left = n;
  while (remove < views.len() && left >= views.data()[remove].len()) {
    left -= views.data()[remove].len();
    ++remove;
  }
  views = views.subslice(remove, views.len());
  if (views.is_empty()) {
    if (left != 0) [[unlikely]]
      advance_slices_failed(at);
  } else {
    views.data()[0].advance(left, at);
  }
}
} // namespace detail

class IoSlice {
public:
  constexpr IoSlice() : base_(nullptr), len_(0) {}
  constexpr IoSlice(Slice<u8> bytes) : base_(bytes.data()), len_(bytes.len()) {}

  constexpr const u8* data() const { return base_; }
  constexpr usize len() const { return static_cast<usize>(len_); }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr Slice<u8> as_slice() const { return Slice<u8>(base_, static_cast<usize>(len_)); }

  // Moves the start forward by `n`. Panics "advancing IoSlice beyond its
  // length" when `n` exceeds the length.
  void advance(usize n, panic::Location at = panic::Location::caller()) {
    if (n > len_) [[unlikely]]
      detail::advance_slice_failed(at);
    base_ += n;
    len_ -= n;
  }
  // Advances the list `views` by `n` bytes: the views that `n` covers leave
  // the front of the list, the first one left is advanced by the rest.
  // Panics "advancing io slices beyond their length" when `n` exceeds the
  // total, and advances by 0 just drop the leading empty views.
  static void advance_slices(SliceMut<IoSlice>& views, usize n, panic::Location at = panic::Location::caller()) {
    detail::advance_views(views, n, at);
  }

private:
  const u8* base_;
  u64 len_;
};

class IoSliceMut {
public:
  constexpr IoSliceMut() : base_(nullptr), len_(0) {}
  constexpr IoSliceMut(SliceMut<u8> bytes) : base_(bytes.data()), len_(bytes.len()) {}

  constexpr u8* data() const { return base_; }
  constexpr usize len() const { return static_cast<usize>(len_); }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr SliceMut<u8> as_mut_slice() const { return SliceMut<u8>(base_, static_cast<usize>(len_)); }
  constexpr Slice<u8> as_slice() const { return Slice<u8>(base_, static_cast<usize>(len_)); }

  // As IoSlice::advance.
  void advance(usize n, panic::Location at = panic::Location::caller()) {
    if (n > len_) [[unlikely]]
      detail::advance_slice_failed(at);
    base_ += n;
    len_ -= n;
  }
  // As IoSlice::advance_slices.
  static void advance_slices(SliceMut<IoSliceMut>& views, usize n, panic::Location at = panic::Location::caller()) {
    detail::advance_views(views, n, at);
  }

private:
  u8* base_;
  u64 len_;
};

// The iovec layout: base at 0, length at 8, 16 bytes in all.
static_assert(sizeof(IoSlice) == 16 && alignof(IoSlice) == 8);
static_assert(sizeof(IoSliceMut) == 16 && alignof(IoSliceMut) == 8);

} // namespace vesk::core::io

namespace vesk::core::fmt {
// The viewed bytes as a list: [1, 2, 3].
template <> struct Debug<io::IoSlice> {
  [[gnu::visibility("default")]] static result::Result<void, Error> fmt(const io::IoSlice& slice, Formatter& f);
};
template <> struct Debug<io::IoSliceMut> {
  [[gnu::visibility("default")]] static result::Result<void, Error> fmt(const io::IoSliceMut& slice, Formatter& f);
};
} // namespace vesk::core::fmt

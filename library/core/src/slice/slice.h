// Slice<T> and SliceMut<T>: borrowed views of a run of T in memory.
//
// A slice is a pointer and a length; it never owns or frees what it points
// at. Slice<T> reads, SliceMut<T> may also write. Indexing with [] checks
// the bounds and panics with the caller's location; `get` returns an Option
// instead. Bytes are Slice<u8>. Ranges are checked as slice/index.h says;
// a half-open range start..end is `subslice(ops::Range{...})` (or two
// indices), an inclusive one start..=end `subslice(ops::RangeInclusive{...})`.
#pragma once

#include "core/src/ops/range.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/copy_from_slice.h"
#include "core/src/slice/index.h"

#include <type_traits>

namespace vesk::core::slice {

namespace detail {
// An index that remembers where it was written: the implicit conversion from
// an integer runs at the caller's expression, so a failing bounds check
// reports the user's line even through operator[].
struct CheckedIndex {
  usize value;
  panic::Location location;
  constexpr CheckedIndex(usize index, panic::Location at = panic::Location::caller()) : value(index), location(at) {}
};
} // namespace detail

template <class T> class Slice {
public:
  constexpr Slice() : ptr_(nullptr), len_(0) {}
  constexpr Slice(const T* data, usize length) : ptr_(data), len_(length) {}
  template <usize N> constexpr Slice(const T (&array)[N]) : ptr_(array), len_(N) {}

  constexpr const T* data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr const T* begin() const { return ptr_; }
  constexpr const T* end() const { return ptr_ + len_; }

  constexpr const T& operator[](detail::CheckedIndex index) const {
    if (index.value >= len_) [[unlikely]]
      panicking::panic_bounds_check(index.value, len_, index.location);
    return ptr_[index.value];
  }

  // The elements [start, end); panics when the range is inverted or runs
  // past the end.
  constexpr Slice subslice(usize start, usize end, panic::Location at = panic::Location::caller()) const {
    if (start > end || end > len_) [[unlikely]]
      core::slice::index::slice_index_fail(start, end, len_, at);
    return Slice(ptr_ + start, end - start);
  }
  // The elements start..end, the same as subslice(start, end).
  constexpr Slice subslice(ops::Range range, panic::Location at = panic::Location::caller()) const {
    return subslice(range.start, range.end, at);
  }
  // The elements start..=end; panics through the range check of slice/index.h.
  constexpr Slice subslice(ops::RangeInclusive range, panic::Location at = panic::Location::caller()) const {
    const ops::Range checked = index::range(range, len_, at);
    return Slice(ptr_ + checked.start, checked.end - checked.start);
  }
  constexpr Slice from(usize start, panic::Location at = panic::Location::caller()) const {
    return subslice(start, len_, at);
  }
  constexpr Slice to(usize end, panic::Location at = panic::Location::caller()) const { return subslice(0, end, at); }

private:
  const T* ptr_;
  usize len_;
};

template <class T> class SliceMut {
public:
  constexpr SliceMut() : ptr_(nullptr), len_(0) {}
  constexpr SliceMut(T* data, usize length) : ptr_(data), len_(length) {}
  template <usize N> constexpr SliceMut(T (&array)[N]) : ptr_(array), len_(N) {}

  constexpr T* data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr T* begin() const { return ptr_; }
  constexpr T* end() const { return ptr_ + len_; }
  constexpr operator Slice<T>() const { return Slice<T>(ptr_, len_); }
  constexpr Slice<T> as_slice() const { return Slice<T>(ptr_, len_); }

  constexpr T& operator[](detail::CheckedIndex index) const {
    if (index.value >= len_) [[unlikely]]
      panicking::panic_bounds_check(index.value, len_, index.location);
    return ptr_[index.value];
  }

  constexpr SliceMut subslice(usize start, usize end, panic::Location at = panic::Location::caller()) const {
    if (start > end || end > len_) [[unlikely]]
      core::slice::index::slice_index_fail(start, end, len_, at);
    return SliceMut(ptr_ + start, end - start);
  }
  constexpr SliceMut subslice(ops::Range range, panic::Location at = panic::Location::caller()) const {
    return subslice(range.start, range.end, at);
  }
  constexpr SliceMut subslice(ops::RangeInclusive range, panic::Location at = panic::Location::caller()) const {
    const ops::Range checked = index::range(range, len_, at);
    return SliceMut(ptr_ + checked.start, checked.end - checked.start);
  }

  // Copies `source` over these elements, which must be as many: otherwise
  // panics "copy_from_slice: source slice length (..) does not match
  // destination slice length (..)". The two may not overlap.
  void
  copy_from_slice(Slice<T> source,
                  panic::Location at = panic::Location::caller()) const requires ::std::is_trivially_copyable_v<T> {
    if (source.len() != len_) [[unlikely]]
      copy_from_slice_impl::len_mismatch_fail(len_, source.len(), at);
    if (len_ != 0) __builtin_memcpy(ptr_, source.data(), len_ * sizeof(T));
  }

private:
  T* ptr_;
  usize len_;
};

} // namespace vesk::core::slice

namespace vesk {
using core::slice::Slice;
using core::slice::SliceMut;
} // namespace vesk

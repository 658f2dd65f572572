// The stable sort of slices: sorts in place and keeps equal elements in
// their input order.
//
// `sort(v)` orders by the element type's `<`; `sort_by(v, is_less)` by a
// strict less-than predicate, is_less(a, b) meaning a comes before b. The
// comparison is called with const references and must not change the
// elements.
//
// Natural runs (non-descending, or strictly descending, which are reversed)
// are kept, and the rest is sorted in chunks by a stable quicksort; runs
// merge in a balanced order. An input that is already one run costs one
// pass. O(n log n) in the worst case.
//
// Allocates: one scratch buffer of max(len - len/2, min(len, 8,000,000
// bytes / element size)) elements, at least 48, freed before the sort
// returns or unwinds. When it fits in 4096 bytes it lives on the stack and
// nothing is allocated. A size that overflows panics "capacity overflow";
// an allocation failure goes to the allocation-failure handler.
//
// Elements move by copying their bytes, so the element type must be
// trivially relocatable (core/src/mem/trivially_relocatable.h); no
// constructor, assignment or destructor of it runs.
//
// A comparison that is not a total order never makes the sort read or
// write outside the slice or lose an element: the slice ends as some
// permutation of its input, or the sort panics with "user-provided
// comparison function does not correctly implement a total order". A
// comparison that panics leaves every element in the slice exactly once.
#pragma once

#include "alloc/src/alloc/layout.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "core/src/slice/sort/stable/sort.h"

namespace vesk::alloc::slice {

namespace detail {
// Room for `capacity` elements of `element_size` bytes at `align`; panics
// "capacity overflow" when the size does not fit, goes to the
// allocation-failure handler when the allocator fails.
[[gnu::visibility("default")]] u8* allocate_scratch(usize capacity, usize element_size, usize align);
[[gnu::visibility("default")]] void free_scratch(u8* ptr, usize capacity, usize element_size, usize align);

// The stable sort's heap scratch: owns uninitialised room, never elements.
template <class T> class HeapScratch {
public:
  static HeapScratch with_capacity(usize capacity) {
    return HeapScratch(allocate_scratch(capacity, sizeof(T), alignof(T)), capacity);
  }
  HeapScratch(const HeapScratch&) = delete;
  HeapScratch& operator=(const HeapScratch&) = delete;
  ~HeapScratch() { free_scratch(ptr_, capacity_, sizeof(T), alignof(T)); }
  T* ptr() const { return reinterpret_cast<T*>(ptr_); }

private:
  HeapScratch(u8* ptr, usize capacity) : ptr_(ptr), capacity_(capacity) {}
  u8* ptr_;
  usize capacity_;
};
} // namespace detail

template <class T, class F> void sort_by(SliceMut<T> v, F is_less) {
  core::slice::sort::detail::stable_sort<detail::HeapScratch<T>>(v.data(), v.len(), is_less);
}

template <class T> void sort(SliceMut<T> v) {
  auto is_less = [](const T& a, const T& b) -> bool { return a < b; };
  core::slice::sort::detail::stable_sort<detail::HeapScratch<T>>(v.data(), v.len(), is_less);
}

} // namespace vesk::alloc::slice

namespace vesk {
using alloc::slice::sort;
using alloc::slice::sort_by;
} // namespace vesk

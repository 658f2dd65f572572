// The unstable sort of slices: sorts in place, allocates nothing, and may
// reorder equal elements.
//
// `sort_unstable(v)` orders by the element type's `<`;
// `sort_unstable_by(v, is_less)` by a strict less-than predicate,
// is_less(a, b) meaning a comes before b. The comparison is called with
// const references and must not change the elements.
//
// The sort detects a slice that is already one run (non-descending, or
// strictly descending, which it reverses) in one pass. Otherwise it is a
// quicksort with a pseudo-median pivot, a branchless partition and
// small sorts of at most 32 elements, O(n log n) in the worst case through a
// heapsort fallback; few distinct values take O(n log k).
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

#include "core/src/slice/slice.h"
#include "core/src/slice/sort/unstable/sort.h"

namespace vesk::core::slice {

template <class T, class F> void sort_unstable_by(SliceMut<T> v, F is_less) {
  sort::detail::sort_unstable(v.data(), v.len(), is_less);
}

template <class T> void sort_unstable(SliceMut<T> v) {
  auto is_less = [](const T& a, const T& b) -> bool { return a < b; };
  sort::detail::sort_unstable(v.data(), v.len(), is_less);
}

} // namespace vesk::core::slice

namespace vesk {
using core::slice::sort_unstable;
using core::slice::sort_unstable_by;
} // namespace vesk

// The unstable sort's partition: the pivot goes to the front, the rest is
// split by a branchless Lomuto scheme whose moves form one cycle, and the
// pivot lands between the two groups.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/raw.h"

namespace vesk::core::slice::sort::detail {

// Reorders v[0..len) so that the elements for which is_less(element, pivot)
// holds come first; returns their count. Branchless Lomuto with a cyclic
// permutation: instead of swapping, one element is lifted out at the start,
// leaving a gap, and each step moves the first element of the right group
// into the gap and the scanned element into the place it vacated; the
// scanned element's old place is the new gap. The lifted element is the
// last one scanned and fills the last gap. Each element moves about once,
// and the step has no branch on the comparison.
//
// A panicking comparison leaves the gap holding a stale duplicate; the
// guard copies the lifted element into it, so the slice holds every element
// once.
template <class T, class F> usize partition_lomuto_branchless_cyclic(T* v, usize len, const T& pivot, F& is_less) {
  if (len == 0) return 0;

  Bits<T> lifted = Bits<T>::read(v);
  CopyOnDrop<T> gap{lifted.get(), v, 1};
  usize num_lt = 0;
  T* right = v + 1;

  auto step = [&](T* scanned) {
    const bool right_is_lt = is_less(*scanned, pivot);
    T* left = v + num_lt;
    copy_one(left, gap.dst);
    copy_nonoverlapping(scanned, left, 1);
    gap.dst = scanned;
    num_lt += right_is_lt;
  };

  // Two steps per round for small elements: the compilers do no better
  // left to themselves.
  constexpr usize UNROLL = sizeof(T) <= 16 ? 2 : 1;
  T* const unroll_end = v + (len - (UNROLL - 1));
  while (right < unroll_end) {
    for (usize k = 0; k < UNROLL; ++k) {
      step(right);
      ++right;
    }
  }
  T* const end = v + len;
  while (right < end) {
    step(right);
    ++right;
  }
  // The lifted element last: its own place is filled by now, so it is
  // moved from its image and the gap closes on the final step.
  step(lifted.get());
  gap.len = 0;
  return num_lt;
}

// Partitions v[0..len) around v[pivot_pos] by `is_less(element, pivot)`;
// returns the pivot's final index k: v[0..k) satisfy the predicate, v[k] is
// the pivot, v[k+1..len) do not.
template <class T, class F> usize partition(T* v, usize len, usize pivot_pos, F& is_less) {
  if (len == 0) return 0;
  swap(v, v + pivot_pos);
  const usize num_lt = partition_lomuto_branchless_cyclic(v + 1, len - 1, *v, is_less);
  swap(v, v + num_lt);
  return num_lt;
}

} // namespace vesk::core::slice::sort::detail

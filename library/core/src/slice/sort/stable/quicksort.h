// The stable sort's quicksort: stable partitions through the scratch.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/pivot.h"
#include "core/src/slice/sort/shared/raw.h"
#include "core/src/slice/sort/shared/smallsort.h"

namespace vesk::core::slice::sort::detail {

// Defined in stable/drift.h: the quicksort's fallback.
template <class T, class F>
void drift_sort(T* v, usize len, T* scratch, usize scratch_len, bool eager_sort, F& is_less);

// The scratch writer of the stable partition: the left group fills the
// scratch from the front, the right group from the back, both in scan
// order. `scratch_rev` steps back once per element, so the right group's
// next place is scratch_rev + num_left without a second counter.
template <class T> struct StablePartitionState {
  T* scratch_base;
  const T* scan;
  usize num_left;
  T* scratch_rev;

  // Copies the scanned element to its group; returns where it went.
  [[gnu::always_inline]] T* partition_one(bool towards_left) {
    --scratch_rev;
    // The side is chosen by indexing, not by a conditional: g++ -O3 splits
    // the paths of a conditional here back into a branch, which
    // mispredicts on every other element (twice the time on records).
    T* const bases[2] = {scratch_rev, scratch_base};
    T* dst = bases[towards_left] + num_left;
    copy_nonoverlapping(scan, dst, 1);
    num_left += towards_left;
    ++scan;
    return dst;
  }
};

// Stably partitions v[0..len) by is_less(element, v[pivot_pos]); returns the
// size of the left group. The pivot itself is never compared with itself:
// it goes left when `pivot_goes_left`, right otherwise. The slice is only
// read until the end, when the scratch (a permutation of it) is copied
// back, so a panicking comparison leaves the slice untouched. Needs
// scratch_len ≥ len.
template <class T, class F>
usize stable_partition(T* v, usize len, T* scratch, usize pivot_pos, bool pivot_goes_left, F& is_less) {
  const T* const pivot = v + pivot_pos;
  StablePartitionState<T> state{scratch, v, 0, scratch + len};

  usize loop_end_pos = pivot_pos;
  for (;;) {
    if constexpr (sizeof(T) <= 16) {
      constexpr usize UNROLL = 4;
      const T* const unroll_end = v + (loop_end_pos >= UNROLL - 1 ? loop_end_pos - (UNROLL - 1) : 0);
      while (state.scan < unroll_end) {
        state.partition_one(is_less(*state.scan, *pivot));
        state.partition_one(is_less(*state.scan, *pivot));
        state.partition_one(is_less(*state.scan, *pivot));
        state.partition_one(is_less(*state.scan, *pivot));
      }
    }
    const T* const loop_end = v + loop_end_pos;
    while (state.scan < loop_end) state.partition_one(is_less(*state.scan, *pivot));

    if (loop_end_pos == len) break;
    state.partition_one(pivot_goes_left);
    loop_end_pos = len;
  }

  // The left group in order, then the right group, which the scratch holds
  // back to front.
  const usize num_left = state.num_left;
  copy_nonoverlapping(scratch, v, num_left);
  for (usize i = 0; i < len - num_left; ++i) copy_nonoverlapping(scratch + (len - 1 - i), v + num_left + i, 1);
  return num_left;
}

// Stably sorts v[0..len), len ≤ scratch_len. `ancestor_pivot`, when not null,
// is a byte image of the pivot of an enclosing partition that no element
// here is less than; it is a copy because the slice it came from is
// reordered by the partitions below. `limit` counts the partitioning steps
// left before the fallback to the run-merging sort; every step uses one,
// for both its sides.
template <class T, class F>
void stable_quicksort(T* v, usize len, T* scratch, usize scratch_len, u32 limit, const T* ancestor_pivot, F& is_less) {
  for (;;) {
    if (len <= SMALL_SORT_THRESHOLD) {
      small_sort_general_with_scratch(v, len, scratch, is_less);
      return;
    }
    if (limit == 0) {
      drift_sort(v, len, scratch, scratch_len, true, is_less);
      return;
    }
    --limit;

    const usize pivot_pos = choose_pivot(v, len, is_less);
    // The pivot's image survives the partition that moves the pivot itself.
    const Bits<T> pivot_copy = Bits<T>::read(v + pivot_pos);

    // A pivot not greater than the ancestor equals it: split off every
    // element equal to it and drop them, as in the unstable sort. A
    // partition by < that finds no smaller element is the same case found
    // late; it left the slice as it was, so pivot_pos still holds.
    bool perform_equal_partition = ancestor_pivot != nullptr && !is_less(*ancestor_pivot, v[pivot_pos]);
    usize left_partition_len = 0;
    if (!perform_equal_partition) {
      left_partition_len = stable_partition(v, len, scratch, pivot_pos, false, is_less);
      perform_equal_partition = left_partition_len == 0;
    }
    if (perform_equal_partition) {
      auto is_less_equal = [&is_less](const T& a, const T& b) { return !is_less(b, a); };
      const usize mid_eq = stable_partition(v, len, scratch, pivot_pos, true, is_less_equal);
      v += mid_eq;
      len -= mid_eq;
      ancestor_pivot = nullptr;
      continue;
    }

    // The right side by recursion, with the pivot as its ancestor; the left
    // side by the loop.
    stable_quicksort(v + left_partition_len, len - left_partition_len, scratch, scratch_len, limit, pivot_copy.get(),
                     is_less);
    len = left_partition_len;
  }
}

} // namespace vesk::core::slice::sort::detail

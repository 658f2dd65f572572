// The unstable sort's introspective quicksort.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/pivot.h"
#include "core/src/slice/sort/shared/smallsort.h"
#include "core/src/slice/sort/unstable/heapsort.h"
#include "core/src/slice/sort/unstable/partition.h"

namespace vesk::core::slice::sort::detail {

// Whether the unstable small sort can keep its scratch on the stack.
template <class T>
inline constexpr bool unstable_small_sort_general = sizeof(T) * SMALL_SORT_GENERAL_SCRATCH_LEN <= MAX_STACK_ARRAY_SIZE;

// Sorts v[0..len), len ≤ 32: the general small sort with a stack scratch,
// or insertion sort for elements too large for one.
template <class T, class F> void unstable_small_sort(T* v, usize len, F& is_less) {
  if constexpr (unstable_small_sort_general<T>) {
    static_assert(bits_match_element<T>);
    Bits<T> scratch[SMALL_SORT_GENERAL_SCRATCH_LEN];
    small_sort_general_with_scratch(v, len, scratch[0].get(), is_less);
  } else {
    if (len >= 2) insertion_sort_shift_left(v, len, 1, is_less);
  }
}

// Sorts v[0..len). `ancestor_pivot`, when not null, is an element outside
// the slice that no element of it is less than (the pivot of the enclosing
// partition, which this slice is the right side of). `limit` is the number
// of partitioning steps left before the heapsort fallback; every step uses
// one, for both of its sides, so a run of bad pivots cannot outlast it.
template <class T, class F> void quicksort(T* v, usize len, const T* ancestor_pivot, u32 limit, F& is_less) {
  for (;;) {
    if (len <= SMALL_SORT_THRESHOLD) {
      unstable_small_sort(v, len, is_less);
      return;
    }
    if (limit == 0) {
      heapsort(v, len, is_less);
      return;
    }
    --limit;

    const usize pivot_pos = choose_pivot(v, len, is_less);

    // A pivot not greater than the ancestor pivot equals it (nothing here is
    // less than the ancestor): split off every element equal to it in one
    // pass and never look at them again. Inputs with few distinct values
    // thus take O(n log k).
    if (ancestor_pivot != nullptr && !is_less(*ancestor_pivot, v[pivot_pos])) {
      auto is_less_equal = [&is_less](const T& a, const T& b) { return !is_less(b, a); };
      const usize num_le = partition(v, len, pivot_pos, is_less_equal);
      v += num_le + 1;
      len -= num_le + 1;
      ancestor_pivot = nullptr;
      continue;
    }

    const usize num_lt = partition(v, len, pivot_pos, is_less);
    // The left side by recursion, the right side by the loop: its ancestor
    // is the pivot now at v[num_lt].
    quicksort(v, num_lt, ancestor_pivot, limit, is_less);
    ancestor_pivot = v + num_lt;
    v += num_lt + 1;
    len -= num_lt + 1;
  }
}

} // namespace vesk::core::slice::sort::detail

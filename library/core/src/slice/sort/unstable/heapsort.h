// Heapsort, the unstable sort's fallback once its quicksort has partitioned
// badly too often: O(n log n) comparisons whatever the input, no memory.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/raw.h"

namespace vesk::core::slice::sort::detail {

// Sifts v[node] down the max-heap v[0..len): it swaps with the greater child
// (the right one when left < right) until it is not less than that child.
template <class T, class F> void sift_down(T* v, usize len, usize node, F& is_less) {
  for (;;) {
    usize child = 2 * node + 1;
    if (child >= len) break;
    if (child + 1 < len) child += is_less(v[child], v[child + 1]);
    if (!is_less(v[node], v[child])) break;
    swap_nonoverlapping(v + node, v + child);
    node = child;
  }
}

// Sorts v[0..len). One loop builds the heap (its first len/2 steps) and then
// moves the maximum to the end (the rest). Only swaps, so a panicking
// comparison leaves every element in the slice once.
template <class T, class F> void heapsort(T* v, usize len, F& is_less) {
  for (usize i = len + len / 2; i > 0; --i) {
    const usize at = i - 1;
    if (at < len) {
      swap(v, v + at);
      sift_down(v, at, 0, is_less);
    } else {
      sift_down(v, len, at - len, is_less);
    }
  }
}

} // namespace vesk::core::slice::sort::detail

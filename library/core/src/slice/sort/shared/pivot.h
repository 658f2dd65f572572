// Pivot choice of both quicksorts: a median of three for short slices and a
// recursive pseudo-median (a median of medians of three, sampled at the
// same relative positions) for long ones, which resists inputs built to
// defeat a plain median of three while comparing only O(n^0.63) elements.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::slice::sort::detail {

// Slices of this many elements or more take the recursive pseudo-median.
inline constexpr usize PSEUDO_MEDIAN_REC_THRESHOLD = 64;

// The median of a, b and c under `is_less`; with an inconsistent comparison
// some one of the three.
template <class T, class F> const T* median3(const T* a, const T* b, const T* c, F& is_less) {
  // Either a is between b and c, or it is not and then so is the one of b
  // and c that is on a's side of the other.
  const bool x = is_less(*a, *b);
  const bool y = is_less(*a, *c);
  if (x == y) {
    const bool z = is_less(*b, *c);
    return z != x ? c : b;
  }
  return a;
}

// The pseudo-median of the three regions of n elements starting at a, b
// and c.
template <class T, class F> const T* median3_rec(const T* a, const T* b, const T* c, usize n, F& is_less) {
  if (n * 8 >= PSEUDO_MEDIAN_REC_THRESHOLD) {
    const usize n8 = n / 8;
    a = median3_rec(a, a + n8 * 4, a + n8 * 7, n8, is_less);
    b = median3_rec(b, b + n8 * 4, b + n8 * 7, n8, is_less);
    c = median3_rec(c, c + n8 * 4, c + n8 * 7, n8, is_less);
  }
  return median3(a, b, c, is_less);
}

// The index of the pivot in v[0..len), len ≥ 8. Candidates sit at 0, 4/8 and
// 7/8 of the slice.
template <class T, class F> usize choose_pivot(const T* v, usize len, F& is_less) {
  const usize len_div_8 = len / 8;
  const T* a = v;
  const T* b = v + len_div_8 * 4;
  const T* c = v + len_div_8 * 7;
  const T* chosen =
      len < PSEUDO_MEDIAN_REC_THRESHOLD ? median3(a, b, c, is_less) : median3_rec(a, b, c, len_div_8, is_less);
  return static_cast<usize>(chosen - v);
}

} // namespace vesk::core::slice::sort::detail

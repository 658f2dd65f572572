// The small sorts that finish both quicksorts (at most 32 elements), and
// insertion sort.
//
// The general small sort copies each half of the slice into scratch,
// presorts a prefix of each half with a stable sorting network (4 elements,
// or 8 for elements of at most 32 bytes), extends each prefix by insertion
// and merges the two sorted halves back into the slice from both ends at
// once. It is stable, so the stable sort uses it too. It needs a scratch of
// len + 16 elements (the 8-element network sorts its two 4-element halves
// in the 16 elements past the copied halves).
//
// Panic safety: while the halves are being built the slice itself is not
// written, so a panicking comparison leaves it as it was; during the merge
// back, the scratch holds every element and a guard copies all of it back
// into the slice. The merge checks that its two cursors met exactly; if not,
// the comparison is not a total order and the sort panics (after the guard
// restored the slice).
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/ord_violation.h"
#include "core/src/slice/sort/shared/raw.h"

namespace vesk::core::slice::sort::detail {

// Slices of at most this many elements are finished by a small sort.
inline constexpr usize SMALL_SORT_THRESHOLD = 32;
// The scratch the general small sort needs for its largest input.
inline constexpr usize SMALL_SORT_GENERAL_SCRATCH_LEN = SMALL_SORT_THRESHOLD + 16;
// Both sorts hand slices up to this length straight to insertion sort: for
// one call on a short slice, its small code beats every faster method.
inline constexpr usize MAX_LEN_ALWAYS_INSERTION_SORT = 20;
// The largest stack array the sorts place on the stack, in bytes.
inline constexpr usize MAX_STACK_ARRAY_SIZE = 4096;

// Moves *tail left past every element of [begin, tail) that is greater than
// it; [begin, tail) is sorted. One lifted element and one moving hole: the
// guard drops the lifted element into the hole, also when a comparison
// panics.
template <class T, class F> [[gnu::always_inline]] inline void insert_tail(T* begin, T* tail, F& is_less) {
  T* sift = tail - 1;
  if (!is_less(*tail, *sift)) return;
  Bits<T> tmp = Bits<T>::read(tail);
  CopyOnDrop<T> gap{tmp.get(), tail, 1};
  for (;;) {
    copy_nonoverlapping(sift, gap.dst, 1);
    gap.dst = sift;
    if (sift == begin) break;
    --sift;
    if (!is_less(*tmp.get(), *sift)) break;
  }
}

// Sorts v[0..len) given that v[0..offset) is sorted, 1 ≤ offset ≤ len: each
// following element that is less than its predecessor is moved left past
// every element greater than it.
template <class T, class F> void insertion_sort_shift_left(T* v, usize len, usize offset, F& is_less) {
  T* const end = v + len;
  for (T* tail = v + offset; tail != end; ++tail) insert_tail(v, tail, is_less);
}

// Stably sorts the 4 elements at `src` into `dst` with 5 comparisons. All
// comparisons come first and each element is copied exactly once, to a
// place that the selections make a permutation whatever the comparisons
// answer.
template <class T, class F> [[gnu::always_inline]] inline void sort4_stable(const T* src, T* dst, F& is_less) {
  // Two ordered pairs a ≤ b and c ≤ d, kept stable.
  const bool c1 = is_less(src[1], src[0]);
  const bool c2 = is_less(src[3], src[2]);
  const T* a = src + c1;
  const T* b = src + !c1;
  const T* c = src + 2 + c2;
  const T* d = src + 2 + !c2;

  // The minimum and maximum, and two elements left whose order is known
  // only by where they came from:
  //  c3 c4 | min max left right
  //   0  0 |  a   d   b    c
  //   0  1 |  a   b   c    d
  //   1  0 |  c   d   a    b
  //   1  1 |  c   b   a    d
  const bool c3 = is_less(*c, *a);
  const bool c4 = is_less(*d, *b);
  const T* min = select(c3, c, a);
  const T* max = select(c4, b, d);
  const T* unknown_left = select(c3, a, select(c4, c, b));
  const T* unknown_right = select(c4, d, select(c3, b, c));

  const bool c5 = is_less(*unknown_right, *unknown_left);
  const T* lo = select(c5, unknown_right, unknown_left);
  const T* hi = select(c5, unknown_left, unknown_right);

  copy_nonoverlapping(min, dst, 1);
  copy_nonoverlapping(lo, dst + 1, 1);
  copy_nonoverlapping(hi, dst + 2, 1);
  copy_nonoverlapping(max, dst + 3, 1);
}

template <class T, class F>
[[gnu::always_inline]] inline void merge_up(const T*& left, const T*& right, T*& dst, F& is_less) {
  // Take the left element unless the right one is strictly less: stable.
  const bool take_left = !is_less(*right, *left);
  copy_nonoverlapping(select(take_left, left, right), dst, 1);
  right += !take_left;
  left += take_left;
  ++dst;
}

template <class T, class F>
[[gnu::always_inline]] inline void merge_down(const T*& left, const T*& right, T*& dst, F& is_less) {
  // Take the right element unless it is strictly less than the left one.
  const bool take_left = is_less(*right, *left);
  copy_nonoverlapping(select(take_left, left, right), dst, 1);
  right -= !take_left;
  left -= take_left;
  --dst;
}

// Merges the sorted halves src[0..len/2) and src[len/2..len) into
// dst[0..len), writing from the front and from the back in the same step.
// Every read stays inside src whatever the comparison answers. When the
// front and back cursors do not meet exactly, the comparison contradicted
// itself (dst may then hold an element twice): panics, and the caller's
// guard restores dst from src.
template <class T, class F> void bidirectional_merge(const T* src, usize len, T* dst, F& is_less) {
  const usize len_div_2 = len / 2;
  const T* left = src;
  const T* right = src + len_div_2;
  T* out = dst;
  // A back cursor may end one before its half when that half is used up;
  // it is compared there, never read.
  const T* left_rev = src + len_div_2 - 1;
  const T* right_rev = src + len - 1;
  T* out_rev = dst + len - 1;

  for (usize i = 0; i < len_div_2; ++i) {
    merge_up(left, right, out, is_less);
    merge_down(left_rev, right_rev, out_rev, is_less);
  }

  const T* left_end = left_rev + 1;
  const T* right_end = right_rev + 1;
  if (len % 2 != 0) {
    const bool left_nonempty = left < left_end;
    copy_nonoverlapping(select(left_nonempty, left, right), out, 1);
    left += left_nonempty;
    right += !left_nonempty;
  }
  if (left != left_end || right != right_end) [[unlikely]]
    panic_on_ord_violation();
}

// Stably sorts the 8 elements at `src` into `dst`, using 8 elements of
// `tmp`: two 4-element networks and a merge.
template <class T, class F> [[gnu::always_inline]] inline void sort8_stable(const T* src, T* dst, T* tmp, F& is_less) {
  sort4_stable(src, tmp, is_less);
  sort4_stable(src + 4, tmp + 4, is_less);
  bidirectional_merge(tmp, 8, dst, is_less);
}

// Element types for which the 8-element network pays off (32-byte records
// gain a few per cent on the sorts of 200,000 of them).
template <class T> inline constexpr bool presort_eight = sizeof(T) <= 32;

// Stably sorts v[0..len), len ≤ 32, with a scratch of at least len + 16
// elements.
template <class T, class F> void small_sort_general_with_scratch(T* v, usize len, T* scratch, F& is_less) {
  if (len < 2) return;
  const usize len_div_2 = len / 2;

  usize presorted_len;
  if (presort_eight<T> && len >= 16) {
    sort8_stable(v, scratch, scratch + len, is_less);
    sort8_stable(v + len_div_2, scratch + len_div_2, scratch + len + 8, is_less);
    presorted_len = 8;
  } else if (len >= 8) {
    sort4_stable(v, scratch, is_less);
    sort4_stable(v + len_div_2, scratch + len_div_2, is_less);
    presorted_len = 4;
  } else {
    copy_nonoverlapping(v, scratch, 1);
    copy_nonoverlapping(v + len_div_2, scratch + len_div_2, 1);
    presorted_len = 1;
  }

  for (usize half = 0; half < 2; ++half) {
    const usize offset = half == 0 ? 0 : len_div_2;
    const T* src = v + offset;
    T* dst = scratch + offset;
    const usize desired_len = offset == 0 ? len_div_2 : len - len_div_2;
    for (usize i = presorted_len; i < desired_len; ++i) {
      copy_nonoverlapping(src + i, dst + i, 1);
      insert_tail(dst, dst + i, is_less);
    }
  }

  // From here on the slice is overwritten while the scratch holds each
  // element once: a panic (from the comparison or from the total-order
  // check) copies the scratch back.
  CopyOnDrop<T> restore{scratch, v, len};
  bidirectional_merge(scratch, len, v, is_less);
  restore.len = 0;
}

} // namespace vesk::core::slice::sort::detail

// The stable sort's physical merge of two adjacent sorted runs.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/raw.h"

namespace vesk::core::slice::sort::detail {

// The part of the shorter run still in the scratch, [start, end), and the
// hole in the slice it belongs to, from `dst`. Destroying the state copies
// the rest into the hole: that finishes a merge whose longer run ran out
// first, and keeps every element in the slice when a comparison panics.
template <class T> struct MergeState {
  T* start;
  T* end;
  T* dst;

  MergeState(T* from, T* from_end, T* to) : start(from), end(from_end), dst(to) {}
  MergeState(const MergeState&) = delete;
  MergeState& operator=(const MergeState&) = delete;
  ~MergeState() { copy_nonoverlapping(start, dst, static_cast<usize>(end - start)); }

  // Front to back: the scratch holds the left run, `right` walks the right
  // run in the slice. The output never overtakes `right`.
  template <class F> void merge_up(const T* right, const T* right_end, F& is_less) {
    while (start != end && right != right_end) {
      const bool consume_left = !is_less(*right, *start);
      copy_nonoverlapping(select(consume_left, static_cast<const T*>(start), right), dst, 1);
      start += consume_left;
      right += !consume_left;
      ++dst;
    }
  }

  // Back to front: the scratch holds the right run, `dst` is the end of the
  // left run in the slice, `out` the end of the output.
  template <class F> void merge_down(const T* left_end, const T* right_end, T* out, F& is_less) {
    for (;;) {
      T* left = dst - 1;
      T* right = end - 1;
      --out;
      const bool consume_left = is_less(*right, *left);
      copy_nonoverlapping(select(consume_left, left, right), out, 1);
      dst = left + !consume_left;
      end = right + consume_left;
      if (dst == left_end || end == right_end) break;
    }
  }
};

// Merges the sorted runs v[0..mid) and v[mid..len) with a scratch of at
// least min(mid, len - mid) elements: the shorter run goes to the scratch
// and is merged back with the other, from the front when the left run is
// the shorter, from the back otherwise. Whatever the comparison answers,
// the result is a permutation.
template <class T, class F> void merge(T* v, usize len, T* scratch, usize scratch_len, usize mid, F& is_less) {
  if (mid == 0 || mid >= len) return;
  const usize left_len = mid;
  const usize right_len = len - mid;
  const bool left_is_shorter = left_len <= right_len;
  T* const save_base = left_is_shorter ? v : v + mid;
  const usize save_len = left_is_shorter ? left_len : right_len;
  if (scratch_len < save_len) return;

  copy_nonoverlapping(save_base, scratch, save_len);
  MergeState<T> state{scratch, scratch + save_len, save_base};
  if (left_is_shorter) {
    state.merge_up(v + mid, v + len, is_less);
  } else {
    state.merge_down(v, scratch, v + len, is_less);
  }
}

} // namespace vesk::core::slice::sort::detail

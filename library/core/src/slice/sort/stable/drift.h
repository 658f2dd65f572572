// The run-merging stable sort: natural runs and lazily sorted chunks,
// merged in the order of a balanced merge tree.
//
// The slice is walked once. At each position a run is made: a natural run
// (non-descending, or strictly descending and reversed) when it is long
// enough to be worth keeping, otherwise a chunk that is left unsorted for
// now (or, in eager mode, sorted at once by a small sort). Each boundary
// between two runs gets a depth in an ideal merge tree computed from the
// runs' positions; a stack keeps the runs whose boundaries are still open,
// and a boundary is merged once the next one is shallower. Two unsorted
// neighbours that fit in the scratch together merge for free, by becoming
// one unsorted run; an unsorted run is sorted by the stable quicksort only
// when it must be merged physically. An input that is one run costs one
// pass.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/find_existing_run.h"
#include "core/src/slice/sort/shared/raw.h"
#include "core/src/slice/sort/shared/smallsort.h"
#include "core/src/slice/sort/stable/merge.h"
#include "core/src/slice/sort/stable/quicksort.h"

namespace vesk::core::slice::sort::detail {

// A run in one word: its length shifted left by one, plus 1 when sorted.
class DriftsortRun {
public:
  DriftsortRun() = default; // uninitialised, for the run stack
  static constexpr DriftsortRun new_sorted(usize length) { return DriftsortRun((length << 1) | 1); }
  static constexpr DriftsortRun new_unsorted(usize length) { return DriftsortRun(length << 1); }
  constexpr bool sorted() const { return (word_ & 1) == 1; }
  constexpr usize len() const { return word_ >> 1; }

private:
  constexpr explicit DriftsortRun(usize word) : word_(word) {}
  usize word_;
};

// ⌈2^62 / n⌉: scales run midpoints (doubled) into fixed point, so that the
// leading zeros of two scaled midpoints' XOR is their depth in the merge
// tree.
constexpr u64 merge_tree_scale_factor(usize n) { return ((u64{1} << 62) + n - 1) / n; }

// The merge tree depth of the boundary between the run [left, mid) and the
// run [mid, right).
constexpr u8 merge_tree_depth(usize left, usize mid, usize right, u64 scale_factor) {
  const u64 x = u64{left} + mid;
  const u64 y = u64{mid} + right;
  const u64 diff = (scale_factor * x) ^ (scale_factor * y);
  return static_cast<u8>(diff == 0 ? 64 : __builtin_clzll(diff));
}

// An approximate square root: 2^⌈log2(n)/2⌉ as the first guess, then one
// Newton step, (a + n/a) / 2, done with shifts.
constexpr usize sqrt_approx(usize n) {
  const u32 ilog = ilog2(n | 1);
  const u32 shift = (1 + ilog) / 2;
  return ((usize{1} << shift) + (n >> shift)) / 2;
}

// Sorts v[0..len) stably with the scratch of the whole sort, through the
// quicksort with its limit for that length.
template <class T, class F> void stable_quicksort_full(T* v, usize len, T* scratch, usize scratch_len, F& is_less) {
  const u32 limit = 2 * ilog2(len | 1);
  stable_quicksort(v, len, scratch, scratch_len, limit, static_cast<const T*>(nullptr), is_less);
}

// Merges the adjacent runs `left` and `right` that make up v[0..len).
template <class T, class F>
DriftsortRun logical_merge(T* v, usize len, T* scratch, usize scratch_len, DriftsortRun left, DriftsortRun right,
                           F& is_less) {
  // Two unsorted runs stay unsorted while they fit in the scratch together
  // (the quicksort needs a scratch as long as its input).
  const bool can_fit_in_scratch = len <= scratch_len;
  if (!can_fit_in_scratch || left.sorted() || right.sorted()) {
    if (!left.sorted()) stable_quicksort_full(v, left.len(), scratch, scratch_len, is_less);
    if (!right.sorted()) stable_quicksort_full(v + left.len(), right.len(), scratch, scratch_len, is_less);
    merge(v, len, scratch, scratch_len, left.len(), is_less);
    return DriftsortRun::new_sorted(len);
  }
  return DriftsortRun::new_unsorted(len);
}

// The run starting at v[0] of the len elements left.
template <class T, class F>
DriftsortRun create_run(T* v, usize len, T* scratch, usize scratch_len, usize min_good_run_len, bool eager_sort,
                        F& is_less) {
  if (len >= min_good_run_len) {
    const ExistingRun run = find_existing_run(v, len, is_less);
    if (run.len >= min_good_run_len) {
      if (run.strictly_descending) reverse(v, run.len);
      return DriftsortRun::new_sorted(run.len);
    }
  }
  if (eager_sort) {
    // Through the quicksort, which goes straight to its small sort at this
    // length, so that the small sort is inlined in one place.
    const usize eager_run_len = len < SMALL_SORT_THRESHOLD ? len : SMALL_SORT_THRESHOLD;
    stable_quicksort(v, eager_run_len, scratch, scratch_len, 0, static_cast<const T*>(nullptr), is_less);
    return DriftsortRun::new_sorted(eager_run_len);
  }
  return DriftsortRun::new_unsorted(len < min_good_run_len ? len : min_good_run_len);
}

// Sorts v[0..len) stably with a scratch of scratch_len elements, which must
// be at least len - len/2 and at least the small sort's need.
template <class T, class F>
void drift_sort(T* v, usize len, T* scratch, usize scratch_len, bool eager_sort, F& is_less) {
  if (len < 2) return;
  const u64 scale_factor = merge_tree_scale_factor(len);

  // A natural run must be long to count: a kept run forces merges and cuts
  // the quicksort's chunks, so beyond 4096 elements the bar is √len.
  constexpr usize MIN_SQRT_RUN_LEN = 64;
  usize min_good_run_len;
  if (len <= MIN_SQRT_RUN_LEN * MIN_SQRT_RUN_LEN) {
    // Shorter inputs would otherwise miss an input that is sorted but for
    // its tail.
    const usize half_up = len - len / 2;
    min_good_run_len = half_up < MIN_SQRT_RUN_LEN ? half_up : MIN_SQRT_RUN_LEN;
  } else {
    min_good_run_len = sqrt_approx(len);
  }

  // The stack of open runs: desired_depths[i] is the depth of the boundary
  // after runs[i]. Depths on the stack strictly increase and are at most
  // 64, so with the initial empty run 66 entries always suffice.
  constexpr usize STACK_CAPACITY = 66;
  DriftsortRun runs[STACK_CAPACITY];
  u8 desired_depths[STACK_CAPACITY];
  usize stack_len = 0;

  usize scan_idx = 0;
  DriftsortRun prev_run = DriftsortRun::new_sorted(0);
  for (;;) {
    // The next run and the depth of its boundary with prev_run; past the
    // end an empty run at depth 0 collapses the whole stack.
    DriftsortRun next_run = DriftsortRun::new_sorted(0);
    u8 desired_depth = 0;
    if (scan_idx < len) {
      next_run = create_run(v + scan_idx, len - scan_idx, scratch, scratch_len, min_good_run_len, eager_sort, is_less);
      desired_depth = merge_tree_depth(scan_idx - prev_run.len(), scan_idx, scan_idx + next_run.len(), scale_factor);
    }

    // Merge every open boundary that lies deeper than the new one.
    while (stack_len > 1 && desired_depths[stack_len - 1] >= desired_depth) {
      const DriftsortRun left = runs[stack_len - 1];
      const usize merged_len = left.len() + prev_run.len();
      const usize merge_start_idx = scan_idx - merged_len;
      prev_run = logical_merge(v + merge_start_idx, merged_len, scratch, scratch_len, left, prev_run, is_less);
      --stack_len;
    }
    runs[stack_len] = prev_run;
    desired_depths[stack_len] = desired_depth;
    ++stack_len;

    if (scan_idx >= len) break;
    scan_idx += next_run.len();
    prev_run = next_run;
  }

  if (!prev_run.sorted()) stable_quicksort_full(v, len, scratch, scratch_len, is_less);
}

} // namespace vesk::core::slice::sort::detail

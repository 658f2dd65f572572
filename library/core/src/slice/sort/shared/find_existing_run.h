// The leading run of a slice, as both sorts detect it.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::slice::sort::detail {

struct ExistingRun {
  usize len;
  bool strictly_descending;
};

// The longest prefix of v[0..len) that is strictly descending (when
// v[1] < v[0]) or non-descending (otherwise). A descending run must be
// strict: reversing it then keeps equal elements in order. Slices shorter
// than 2 are a non-descending run of their length, found without comparing.
template <class T, class F> ExistingRun find_existing_run(const T* v, usize len, F& is_less) {
  if (len < 2) return {len, false};
  usize run_len = 2;
  const bool strictly_descending = is_less(v[1], v[0]);
  // Four steps per bound check: the comparisons are exactly those of the
  // plain loop, which stops at the first element that ends the run.
  if (strictly_descending) {
    for (; run_len + 4 <= len; run_len += 4) {
      if (!is_less(v[run_len], v[run_len - 1])) return {run_len, true};
      if (!is_less(v[run_len + 1], v[run_len])) return {run_len + 1, true};
      if (!is_less(v[run_len + 2], v[run_len + 1])) return {run_len + 2, true};
      if (!is_less(v[run_len + 3], v[run_len + 2])) return {run_len + 3, true};
    }
    while (run_len < len && is_less(v[run_len], v[run_len - 1])) ++run_len;
  } else {
    for (; run_len + 4 <= len; run_len += 4) {
      if (is_less(v[run_len], v[run_len - 1])) return {run_len, false};
      if (is_less(v[run_len + 1], v[run_len])) return {run_len + 1, false};
      if (is_less(v[run_len + 2], v[run_len + 1])) return {run_len + 2, false};
      if (is_less(v[run_len + 3], v[run_len + 2])) return {run_len + 3, false};
    }
    while (run_len < len && !is_less(v[run_len], v[run_len - 1])) ++run_len;
  }
  return {run_len, strictly_descending};
}

} // namespace vesk::core::slice::sort::detail

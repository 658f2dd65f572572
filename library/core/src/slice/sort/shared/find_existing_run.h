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
  if (strictly_descending) {
    while (run_len < len && is_less(v[run_len], v[run_len - 1])) ++run_len;
  } else {
    while (run_len < len && !is_less(v[run_len], v[run_len - 1])) ++run_len;
  }
  return {run_len, strictly_descending};
}

} // namespace vesk::core::slice::sort::detail

// The unstable sort's driver: the entry rules for short slices, and
// `ipnsort`, which finishes a slice that is one run in a single pass before
// it falls back to the quicksort.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/find_existing_run.h"
#include "core/src/slice/sort/shared/raw.h"
#include "core/src/slice/sort/shared/smallsort.h"
#include "core/src/slice/sort/unstable/quicksort.h"

#include <type_traits>

namespace vesk::core::slice::sort::detail {

template <class T, class F> void ipnsort(T* v, usize len, F& is_less) {
  const ExistingRun run = find_existing_run(v, len, is_less);
  if (run.len == len) {
    if (run.strictly_descending) reverse(v, len);
    return;
  }
  const u32 limit = 2 * ilog2(len | 1);
  quicksort(v, len, static_cast<const T*>(nullptr), limit, is_less);
}

template <class T, class F> void sort_unstable(T* v, usize len, F& is_less) {
  static_assert(sortable_element<T>,
                "the sorts move elements by copying their bytes, so the element type must be trivially "
                "relocatable; a type that holds a pointer into itself (std::string holds one to its own "
                "buffer) is not and must never be declared so: sort pointers or indices to such "
                "elements instead, or specialise vesk::core::mem::IsTriviallyRelocatable only for a type "
                "that never points into itself");
  // Elements without state are all equal: nothing to do.
  if constexpr (::std::is_empty_v<T>) return;
  if (len < 2) return;
  if (len <= MAX_LEN_ALWAYS_INSERTION_SORT) {
    insertion_sort_shift_left(v, len, 1, is_less);
    return;
  }
  ipnsort(v, len, is_less);
}

} // namespace vesk::core::slice::sort::detail

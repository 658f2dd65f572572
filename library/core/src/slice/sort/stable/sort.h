// The stable sort's driver: the entry rules for short slices and
// `driftsort_main`, which sizes the scratch and runs the run-merging sort.
//
// The scratch holds max(len - len/2, min(len, 8,000,000 bytes / element
// size)) elements, and never fewer than the small sort needs (48): a whole
// slice of up to 8 MB fits, so the quicksort can take all of it at once,
// and beyond that the scratch grows like half the slice. When that fits in
// 4096 bytes it is a stack array; otherwise `Buffer` allocates it (the heap
// layer provides one), and frees it when the sort ends or unwinds.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/raw.h"
#include "core/src/slice/sort/shared/smallsort.h"
#include "core/src/slice/sort/stable/drift.h"

#include <type_traits>

namespace vesk::core::slice::sort::detail {

// The scratch budget of a whole-slice sort, in bytes.
inline constexpr usize MAX_FULL_ALLOC_BYTES = 8'000'000;
// The stack buffer, in bytes.
inline constexpr usize STACK_SCRATCH_BYTES = 4096;

// The scratch length, in elements, for a slice of len elements.
template <class T> constexpr usize stable_scratch_len(usize len) {
  const usize max_full_alloc = MAX_FULL_ALLOC_BYTES / sizeof(T);
  const usize full = len < max_full_alloc ? len : max_full_alloc;
  const usize half_up = len - len / 2;
  const usize wanted = half_up > full ? half_up : full;
  return wanted > SMALL_SORT_GENERAL_SCRATCH_LEN ? wanted : SMALL_SORT_GENERAL_SCRATCH_LEN;
}

// `Buffer::with_capacity(n)` returns an owner of room for n elements of T,
// reached through `ptr()`; its destructor frees the room.
template <class Buffer, class T, class F> void driftsort_main(T* v, usize len, F& is_less) {
  const usize alloc_len = stable_scratch_len<T>(len);

  // 4096 bytes of stack serve most short slices without the allocator.
  constexpr usize STACK_LEN = STACK_SCRATCH_BYTES / sizeof(T);
  struct alignas(T) StackScratch {
    unsigned char bytes[STACK_LEN == 0 ? 1 : STACK_LEN * sizeof(T)];
  };
  // Up to 64 elements a small sort or two and one merge beat the
  // quicksort: chunks are sorted as they are found.
  const bool eager_sort = len <= SMALL_SORT_THRESHOLD * 2;
  if (STACK_LEN >= alloc_len) {
    StackScratch stack;
    T* scratch = reinterpret_cast<T*>(stack.bytes);
    drift_sort(v, len, scratch, STACK_LEN, eager_sort, is_less);
    return;
  }
  Buffer heap = Buffer::with_capacity(alloc_len);
  drift_sort(v, len, heap.ptr(), alloc_len, eager_sort, is_less);
}

template <class Buffer, class T, class F> void stable_sort(T* v, usize len, F& is_less) {
  static_assert(sortable_element<T>,
                "the sorts move elements by copying their bytes, so the element type must be trivially "
                "relocatable; a type that holds a pointer into itself (std::string holds one to its own "
                "buffer) is not and must never be declared so: sort pointers or indices to such "
                "elements instead, or specialise vesk::core::mem::IsTriviallyRelocatable only for a type "
                "that never points into itself");
  if constexpr (::std::is_empty_v<T>) return;
  if (len < 2) return;
  // Insertion sort is stable and, this short, faster than anything that
  // needs a scratch.
  if (len <= MAX_LEN_ALWAYS_INSERTION_SORT) {
    insertion_sort_shift_left(v, len, 1, is_less);
    return;
  }
  driftsort_main<Buffer>(v, len, is_less);
}

} // namespace vesk::core::slice::sort::detail

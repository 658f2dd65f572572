// The system allocator's algorithms over glibc's malloc family.
//
// glibc guarantees 16-byte alignment (MIN_ALIGN), but a block smaller than
// its alignment may come from a smaller size class that is only aligned to
// its size, so a request takes malloc, calloc or realloc only when its
// alignment is at most 16 and at most its size; every other one goes
// through posix_memalign (at an alignment of at least a pointer's size, as
// posix_memalign demands). Every function returns null on failure and
// leaves any block it was given untouched then.
#pragma once

#include "alloc/src/alloc/layout.h"
#include "core/src/primitive/int.h"

#include <stdlib.h>
#include <string.h>

namespace vesk::std::sys::alloc {

using vesk::alloc::alloc::Layout;

inline constexpr usize MIN_ALIGN = 16;

// The block of `size` bytes at `align` from posix_memalign, or null.
inline u8* aligned_malloc(usize size, usize align) {
  void* out = nullptr;
  const usize alignment = align > sizeof(void*) ? align : sizeof(void*);
  if (::posix_memalign(&out, alignment, size) != 0) return nullptr;
  return static_cast<u8*>(out);
}

inline bool fits_malloc(usize align, usize size) { return align <= MIN_ALIGN && align <= size; }

inline u8* alloc(Layout layout) {
  if (fits_malloc(layout.align, layout.size)) return static_cast<u8*>(::malloc(layout.size));
  return aligned_malloc(layout.size, layout.align);
}

inline u8* alloc_zeroed(Layout layout) {
  if (fits_malloc(layout.align, layout.size)) return static_cast<u8*>(::calloc(layout.size, 1));
  u8* ptr = aligned_malloc(layout.size, layout.align);
  if (ptr != nullptr) ::memset(ptr, 0, layout.size);
  return ptr;
}

// glibc's free needs neither the size nor the alignment. The exported
// __vesk_dealloc is bound to free directly (std/src/alloc/alloc.cpp): a
// change here must change it too.
inline void dealloc(u8* ptr, Layout) { ::free(ptr); }

// Reallocation of an over-aligned block (realloc would lose the
// alignment): a new block, the common prefix copied, the old one freed. On
// failure the old block stays as it was.
inline u8* realloc_fallback(u8* ptr, Layout old_layout, usize new_size) {
  u8* fresh = aligned_malloc(new_size, old_layout.align);
  if (fresh == nullptr) return nullptr;
  const usize keep = old_layout.size < new_size ? old_layout.size : new_size;
  if (keep != 0) ::memcpy(fresh, ptr, keep);
  ::free(ptr);
  return fresh;
}

inline u8* realloc(u8* ptr, Layout old_layout, usize new_size) {
  if (fits_malloc(old_layout.align, new_size)) return static_cast<u8*>(::realloc(ptr, new_size));
  return realloc_fallback(ptr, old_layout, new_size);
}

} // namespace vesk::std::sys::alloc

/*
 * Provides the untyped heap allocation behind the stable sort's scratch buffer, working from sizes
 * and alignment alone.
 */
#include "alloc/src/slice/sort.h"

#include "alloc/src/alloc/global.h"
#include "alloc/src/raw_vec/raw_vec.h"

namespace vesk::alloc::slice::detail {

u8* allocate_scratch(usize capacity, usize element_size, usize align) {
  usize size;
  // The margin keeps the size within ISIZE_MAX when rounded up to `align`: at align 8 the limit is
  // ISIZE_MAX - 7.
  if (__builtin_mul_overflow(capacity, element_size, &size) || size > raw_vec::ISIZE_MAX - (align - 1))
    raw_vec::capacity_overflow();
  const Layout layout{size, align};
  u8* ptr = alloc::alloc(layout);
  if (ptr == nullptr) alloc::handle_alloc_error(layout);
  return ptr;
}

void free_scratch(u8* ptr, usize capacity, usize element_size, usize align) {
  alloc::dealloc(ptr, Layout{capacity * element_size, align});
}

} // namespace vesk::alloc::slice::detail

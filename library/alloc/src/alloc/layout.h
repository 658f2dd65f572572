// Layout: the size and alignment of one heap request.
//
// A plain value of two words: the size in bytes and the alignment, a power
// of two. The allocator entry points (alloc/global.h) take the two as
// separate arguments in that order; growth code and the allocation-failure
// hook pass the pair. Nothing here allocates.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::alloc::alloc {

struct Layout {
  usize size;
  usize align;

  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};

} // namespace vesk::alloc::alloc

namespace vesk {
using alloc::alloc::Layout;
} // namespace vesk

// The heap layer's view of the allocator: the exported entry points that all
// heap memory goes through, and `handle_alloc_error`.
//
// The entry points are defined by the std layer (the default system
// allocator, std/src/alloc/); the heap layer only declares them, which is
// enough since both end up in the same shared object. Generated code of the
// language calls them by these exact names.
//
// - `__vesk_alloc(size, align)`: a block of at least `size` bytes at a
//   multiple of `align`, or null. A size of 0 is the caller's business: the
//   heap layer never asks for it.
// - `__vesk_alloc_zeroed(size, align)`: the same, every byte zero.
// - `__vesk_realloc(ptr, old_size, align, new_size)`: the block moved or
//   resized to `new_size`, its first min(old, new) bytes kept; null on
//   failure, and then the old block is untouched and still owned.
// - `__vesk_dealloc(ptr, size, align)`: frees a block of that layout.
// - `__vesk_alloc_error_handler(size, align)`: the allocation-failure
//   handler; runs the hook (or the default report) and aborts.
//
// The inline wrappers below take a Layout.
#pragma once

#include "alloc/src/alloc/layout.h"
#include "core/src/ffi/no_plt.h"
#include "core/src/primitive/int.h"

namespace __veskc {
extern "C" {
[[VESK_NO_PLT, gnu::visibility("default"), gnu::malloc]] vesk::u8* __vesk_alloc(vesk::usize size, vesk::usize align);
[[VESK_NO_PLT, gnu::visibility("default")]] void __vesk_dealloc(vesk::u8* ptr, vesk::usize size, vesk::usize align);
[[VESK_NO_PLT, gnu::visibility("default")]] vesk::u8* __vesk_realloc(vesk::u8* ptr, vesk::usize old_size,
                                                                     vesk::usize align, vesk::usize new_size);
[[VESK_NO_PLT, gnu::visibility("default"), gnu::malloc]] vesk::u8* __vesk_alloc_zeroed(vesk::usize size,
                                                                                       vesk::usize align);
// Does nothing. Generated code calls it before its first allocation so that
// a program cannot link without this runtime's allocator.
[[gnu::visibility("default")]] void __vesk_no_alloc_shim_is_unstable_v2();
[[noreturn, gnu::cold, gnu::visibility("default")]] void __vesk_alloc_error_handler(vesk::usize size,
                                                                                    vesk::usize align);
// The handler of builds without this runtime's: a panic that does not
// unwind, "memory allocation of {} bytes failed". The library never calls it.
[[noreturn, gnu::cold, gnu::visibility("default")]] void __vdl_alloc_error_handler(vesk::usize size, vesk::usize align);
}
} // namespace __veskc

namespace vesk::alloc::alloc {

inline u8* alloc(Layout layout) { return __veskc::__vesk_alloc(layout.size, layout.align); }
inline u8* alloc_zeroed(Layout layout) { return __veskc::__vesk_alloc_zeroed(layout.size, layout.align); }
inline void dealloc(u8* ptr, Layout layout) { __veskc::__vesk_dealloc(ptr, layout.size, layout.align); }
inline u8* realloc(u8* ptr, Layout layout, usize new_size) {
  return __veskc::__vesk_realloc(ptr, layout.size, layout.align, new_size);
}

// The allocation of `layout` failed: runs the allocation-failure hook (or
// the default report, "memory allocation of N bytes failed") and aborts the
// process. Nothing unwinds, unless a custom hook panics.
[[noreturn, gnu::cold, gnu::visibility("default")]] void handle_alloc_error(Layout layout);

} // namespace vesk::alloc::alloc

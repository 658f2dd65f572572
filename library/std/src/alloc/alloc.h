// The default allocator and what happens when an allocation fails.
//
// System is the allocator behind the exported entry points (`__vesk_alloc`
// and the others, declared in alloc/src/alloc/global.h): glibc's malloc
// family with support for alignments above 16 (sys/alloc/unix.h).
//
// When an allocation fails, `handle_alloc_error` calls the allocation-
// failure hook: the one set with `set_alloc_error_hook`, or
// `default_alloc_error_hook`, which writes "memory allocation of N bytes
// failed" to standard error (raw, unbuffered; errors ignored) and, by the
// backtrace style, a backtrace or a note on how to get one. The process
// then aborts (SIGABRT) whatever the hook did, unless the hook itself does
// not return (it panics or exits).
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/alloc/layout.h"
#include "std/src/sys/alloc/unix.h"

namespace vesk::std::alloc {

using vesk::alloc::alloc::handle_alloc_error;
using vesk::alloc::alloc::Layout;

struct System {
  static u8* alloc(Layout layout) { return sys::alloc::alloc(layout); }
  static u8* alloc_zeroed(Layout layout) { return sys::alloc::alloc_zeroed(layout); }
  static void dealloc(u8* ptr, Layout layout) { sys::alloc::dealloc(ptr, layout); }
  static u8* realloc(u8* ptr, Layout layout, usize new_size) { return sys::alloc::realloc(ptr, layout, new_size); }
};

using AllocErrorHook = void (*)(Layout layout);

// Later allocation failures call `hook` instead of the default report.
[[gnu::visibility("default")]] void set_alloc_error_hook(AllocErrorHook hook);

// The default report. The first time: "memory allocation of {} bytes
// failed\n", then, by `get_backtrace_style`, the backtrace (Short or Full)
// or "note: run with `VESK_BACKTRACE=1` environment variable to display a
// backtrace\n" (Off, every time). Any later time (a failure while
// reporting one, or a second failure): the size line and "skipping
// backtrace printing to avoid potential recursion\n", since printing a
// backtrace may allocate.
[[gnu::visibility("default")]] void default_alloc_error_hook(Layout layout);

// The allocation-failure handler: the hook, then abort.
[[noreturn, gnu::cold]] void vesk_oom(Layout layout);

} // namespace vesk::std::alloc

// The exported allocator entry points, the allocation-failure handler and
// its hooks.

#include "std/src/alloc/alloc.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/sync/atomic.h"
#include "std/src/panic/backtrace_style.h"
#include "std/src/panicking/short_backtrace.h"
#include "std/src/process/exit.h"
#include "std/src/sys/backtrace/lock.h"
#include "std/src/sys/stdio/raw_stderr.h"

// The internal names behind the exported entry points; hidden.
namespace __veskc {
extern "C" {

[[gnu::malloc]] static inline vesk::u8* __vdl_alloc(vesk::usize size, vesk::usize align) {
  return vesk::std::alloc::System::alloc({size, align});
}
static inline vesk::u8* __vdl_realloc(vesk::u8* ptr, vesk::usize old_size, vesk::usize align, vesk::usize new_size) {
  return vesk::std::alloc::System::realloc(ptr, {old_size, align}, new_size);
}
[[gnu::malloc]] static inline vesk::u8* __vdl_alloc_zeroed(vesk::usize size, vesk::usize align) {
  return vesk::std::alloc::System::alloc_zeroed({size, align});
}

vesk::u8* __vesk_alloc(vesk::usize size, vesk::usize align) { return __vdl_alloc(size, align); }
// The default allocator's deallocate is glibc's free, which needs neither
// the size nor the alignment (sys/alloc/unix.h), so the entry point is free
// itself: the loader runs this resolver once and binds every reference to
// __vesk_dealloc, the library's own included, to what it returns. A
// deallocation is then one call, not a call and a jump, and free ignores
// the two trailing register arguments.
// The resolver has external (hidden) linkage: clang names an ifunc's
// resolver by its symbol, which a static function's is not.
using DeallocFn = void (*)(vesk::u8*, vesk::usize, vesk::usize);
[[gnu::visibility("hidden")]] DeallocFn resolve_vesk_dealloc() {
  // Through void (*)(), the one function type any other may be cast to
  // without a warning.
  return reinterpret_cast<DeallocFn>(reinterpret_cast<void (*)()>(&::free));
}
void __vesk_dealloc(vesk::u8* ptr, vesk::usize size, vesk::usize align) __attribute__((ifunc("resolve_vesk_dealloc")));
vesk::u8* __vesk_realloc(vesk::u8* ptr, vesk::usize old_size, vesk::usize align, vesk::usize new_size) {
  return __vdl_realloc(ptr, old_size, align, new_size);
}
vesk::u8* __vesk_alloc_zeroed(vesk::usize size, vesk::usize align) { return __vdl_alloc_zeroed(size, align); }

void __vesk_no_alloc_shim_is_unstable_v2() {}

void __vesk_alloc_error_handler(vesk::usize size, vesk::usize align) { vesk::std::alloc::vesk_oom({size, align}); }

void __vdl_alloc_error_handler(vesk::usize size, vesk::usize) {
  vesk::core::panicking::panic_nounwind_fmt(vesk::format_args<"memory allocation of {} bytes failed">(size), false,
                                            vesk::Location::caller());
}

} // extern "C"
} // namespace __veskc

namespace vesk::std::alloc {

namespace {

// The hook; null means the default report.
core::sync::atomic::Atomic<AllocErrorHook> HOOK{nullptr};
// Set by the first default report.
core::sync::atomic::Atomic<bool> PREV_ALLOC_FAILURE{false};

} // namespace

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.store(hook, core::sync::atomic::memory_order_release); }

void default_alloc_error_hook(Layout layout) {
  if (PREV_ALLOC_FAILURE.exchange(true, core::sync::atomic::memory_order_relaxed)) {
    sys::stdio::write_stderr(format_args<"memory allocation of {} bytes failed\n"
                                         "skipping backtrace printing to avoid potential recursion\n">(layout.size));
    return;
  }
  sys::stdio::write_stderr(format_args<"memory allocation of {} bytes failed\n">(layout.size));
  // The rest runs under the backtrace lock, so that it does not interleave
  // with a panic report; unless this thread holds it already (the failure
  // happened while a report was written), which waiting would deadlock.
  Option<sys::backtrace::BacktraceLock> guard;
  if (!sys::backtrace::held_by_current_thread()) guard.emplace(sys::backtrace::lock());
  const Option<panic::PanicBacktraceStyle> style = panic::get_backtrace_style();
  if (style.is_none()) return;
  switch (*style) {
  case panic::PanicBacktraceStyle::Short:
  case panic::PanicBacktraceStyle::Full:
    // FIXME: backtrace printing is not built yet; the current stack, in
    // this style, belongs here.
    break;
  case panic::PanicBacktraceStyle::Off:
    sys::stdio::write_stderr(
        format_args<"note: run with `VESK_BACKTRACE=1` environment variable to display a backtrace\n">());
    break;
  }
}

void vesk_oom(Layout layout) {
  // Through the end marker, so that a short backtrace starts at the caller.
  panicking::__vesk_end_short_backtrace([layout] {
    const AllocErrorHook hook = HOOK.load(core::sync::atomic::memory_order_acquire);
    if (hook != nullptr)
      hook(layout);
    else
      default_alloc_error_hook(layout);
  });
  process::abort();
}

} // namespace vesk::std::alloc

// The C++ runtime's terminate handler, taken over for panics.
//
// A panic that reaches a noexcept frame of a C++ program ends in the C++
// runtime's terminate path, which calls its terminate handler. The first
// time a panic starts unwinding, and only when the C++ runtime is loaded
// into the process (looked up at run time: the library never links it),
// the library installs its own handler in front of the one in place. That
// handler reports "panic in a function that cannot unwind" and aborts when
// a panic of this library is in flight on the calling thread, and
// otherwise calls the handler it replaced, so C++ code that terminates for
// its own reasons sees no difference.
//
// Nothing allocates. Caveats: a program that installs a handler of its own
// after the first panic replaces this one (its handler then decides); a C++
// runtime loaded into the process only after the first panic is not seen,
// since the lookup is made once.
#pragma once

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::cxxabi {

namespace detail {
// False until the first lookup, then true for good (installed or not).
extern core::sync::atomic::Atomic<bool> TERMINATE_HANDLER_LOOKED_UP;
[[gnu::cold]] void install_terminate_handler();
} // namespace detail

// Called before every raise of a panic: one relaxed load once installed.
inline void ensure_terminate_handler() {
  if (!detail::TERMINATE_HANDLER_LOOKED_UP.load(core::sync::atomic::Ordering::Relaxed)) [[unlikely]]
    detail::install_terminate_handler();
}

} // namespace vesk::std::sys::cxxabi

// Leaving the process: the exit gate and glibc's exit.
//
// - `unique_thread_exit()`: lets exactly one thread through to exit. The
//   first caller returns; a later caller on another thread blocks for
//   ever in pause(2) (the first one's exit ends the process); the first
//   caller coming back (an exit handler that exits again) is a
//   non-unwinding panic "std::process::exit called re-entrantly", which
//   aborts. A thread is identified by the address of its C error-number
//   slot, which is distinct for every live thread and needs neither an
//   allocation nor thread-local registration, so it works at any point of
//   shut-down.
// - `exit(code)`: the gate, then glibc's exit(code), which runs the exit
//   handlers and destructors. Never returns.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::std::sys::exit {

[[gnu::visibility("default")]] void unique_thread_exit();
[[noreturn, gnu::visibility("default")]] void exit(i32 code);

} // namespace vesk::std::sys::exit

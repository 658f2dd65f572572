// The process arguments as the platform hands them over: a count and a
// vector of NUL-terminated strings.
//
// ARGC and ARGV are recorded twice, with the same values: by
// ARGV_INIT_ARRAY, an entry of the shared object's initializer array that
// glibc's loader calls with (argc, argv, envp) before any program code
// runs, so that the arguments are known even to C++ programs and to other
// initializers; and by `init`, which the runtime entry calls with the
// arguments it was given. ARGV null means they are unknown. Both are stored
// before main runs and only read afterwards.
//
// `args()` copies them: for i = 0, 1, ... each ARGV[i] up to its NUL, until
// ARGC entries have been taken or a null entry is met, whichever comes
// first; unknown arguments give none.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "alloc/src/vec/vec.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

namespace vesk::std::sys::args {

[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<isize> ARGC;
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<const char* const*> ARGV;

// What glibc passes to an initializer of a shared object.
using InitArrayFn = void (*)(int argc, char** argv, char** envp);
[[gnu::visibility("default")]] extern const InitArrayFn ARGV_INIT_ARRAY;

[[gnu::visibility("default")]] void init(isize argc, const char* const* argv);

[[gnu::visibility("default")]] alloc::vec::Vec<OsString> args();

} // namespace vesk::std::sys::args

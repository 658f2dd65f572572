// Running destructors of thread-local values when a thread exits.
//
// `register_dtor(object, dtor)` arranges for `dtor(object)` to run when the
// calling thread exits, most recently registered first. The primary
// mechanism is glibc's `__cxa_thread_atexit_impl` (looked up at run time):
// glibc runs those destructors before any POSIX key destructor, so they can
// still use the current-thread handle. Without it, or once the thread's
// exit-guard key destructor has begun (glibc does not run registrations
// made from a key destructor), the pair goes on a per-thread fallback list
// that the key destructor `run` empties, re-arming the key so it runs
// again. The list lives in memory of the system allocator, never the
// program's.
//
// A destructor must not unwind: the library's own storage wraps each one in
// the non-unwinding guard (a panic there aborts with "panic in a function
// that cannot unwind"), and so does `run` as a whole.
//
// On the main thread, `exit()` runs no key destructors (glibc runs them
// only for threads that end), so the fallback list of the main thread is
// not run then; the `__cxa_thread_atexit_impl` ones are.
//
// Fatal errors: "the System allocator may not use TLS with destructors"
// when a registration re-enters a registration, "Failed to grow TLS
// destructor list" when the list cannot grow.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::std::sys::thread_locals {

using Dtor = void (*)(void*);

[[gnu::visibility("default")]] void register_dtor(void* object, Dtor dtor);

namespace guard {
// Arms the thread-exit guard: the key destructor `run` will be called
// when the calling thread exits.
[[gnu::visibility("default")]] void enable();
} // namespace guard

namespace detail {
using ThreadAtexitFn = int (*)(Dtor dtor, void* object, void* dso_handle);
// The registration function in use: glibc's, or null for the fallback
// list. Tests replace it to run the fallback list; the previous one is
// returned.
[[gnu::visibility("default")]] ThreadAtexitFn replace_thread_atexit(ThreadAtexitFn fn);
// The key destructor.
[[gnu::visibility("default")]] void run(void*);
} // namespace detail

} // namespace vesk::std::sys::thread_locals

// The current thread: which Thread handle and which ThreadId the calling
// thread has.
//
// Two per-thread slots hold them. The id slot is filled on first use
// (`current_id`), without creating a handle, which is all that lock owners
// and the runtime entry need. The handle slot is created on first use by
// `current()`, or installed by the spawning code (`set_current`) before the
// thread's function runs; it owns one reference, which the thread-exit
// guard releases when the thread ends, after every thread-local destructor
// registered through glibc has run. From then on the handle is gone:
// `current()` panics "use of std::thread::current() is not possible after
// the thread's local data has been destroyed", while `current_or_unnamed()`
// makes a fresh unnamed handle with the thread's id (for code that runs
// during teardown, such as parking).
//
// `with_current_name(f)` calls `f` with the thread's name (Option<Str>) and
// creates nothing: the handle's name when there is a handle, "main" for the
// recorded main thread, else None.
//
// Fatal errors: "init_current() was re-entrant, which indicates a bug in
// the Vesk threading implementation" when making the handle needs the
// handle; "Unexpected TLS failure" when the exit guard cannot be armed.
#pragma once

#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/str/str.h"
#include "std/src/thread/id.h"
#include "std/src/thread/thread.h"

#include <utility>

namespace vesk::std::thread {

[[gnu::visibility("default")]] Thread current(Location at = Location::caller());
[[gnu::visibility("default")]] Thread current_or_unnamed();
[[gnu::visibility("default")]] ThreadId current_id();

// Installs `thread` as the calling thread's handle, for the entry of a new
// thread, and records the calling thread's kernel id in it when it has
// none. Fails, handing it back, when the thread already has a handle (or
// had one), or already has an id other than `thread`'s.
[[gnu::visibility("default")]] core::result::Result<void, Thread> set_current(Thread thread);

namespace detail {
[[gnu::visibility("default")]] Option<Str> current_name();
// The exit guard's last step: releases the handle slot's reference and
// marks the slot destroyed.
[[gnu::visibility("default")]] void release_current();
} // namespace detail

template <class F> decltype(auto) with_current_name(F&& f) { return ::std::forward<F>(f)(detail::current_name()); }

} // namespace vesk::std::thread

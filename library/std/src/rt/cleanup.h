// The runtime's one-time cleanup, and the end of a runtime that failed.
//
// - `cleanup()`: runs the shut-down work exactly once per process, whoever
//   gets there first (the return of main, process::exit, from any thread);
//   later callers wait until it has finished. The work is the standard
//   output flush (std/src/io/stdio/stdout.h): the buffer is written out and
//   standard output is unbuffered from then on, so what other threads or
//   exit handlers print afterwards is written at once. A lock held by
//   another thread makes it skip the flush rather than wait.
// - `handle_rt_panic(payload)`: a panic escaped the start-up or the cleanup
//   (its report is already printed): the payload is leaked, not dropped,
//   and the process ends with "fatal runtime error: initialization or
//   cleanup bug, aborting".
// - `run_cleanup_or_abort()`: `cleanup()` inside a catch whose panic ends
//   in `handle_rt_panic`, for the entry and process::exit alike.
#pragma once

#include "alloc/src/boxed/any_box.h"

namespace vesk::std::rt {

[[gnu::visibility("default")]] void cleanup();
[[noreturn, gnu::visibility("default")]] void handle_rt_panic(alloc::boxed::AnyBox payload);
[[gnu::visibility("default")]] void run_cleanup_or_abort();

} // namespace vesk::std::rt

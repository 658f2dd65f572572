// Ending the process from anywhere.
//
// - `exit(code)`: the runtime's cleanup (standard output flushed, see
//   std/src/rt/cleanup.h), then the exit gate, then glibc's exit(code),
//   which runs the exit handlers. Only the first thread to get there
//   exits; another thread calling it meanwhile never returns, and the
//   exiting thread calling it again (from an exit handler) aborts with
//   "std::process::exit called re-entrantly". Destructors of the calling
//   thread's frames do not run.
// - `abort()`: glibc's abort() at once (SIGABRT): nothing is flushed, no
//   handler or hook of the library runs; buffered output is lost.
//
// FIXME: ExitCode and its exit_process (process::exit with the code
// zero-extended) belong with the child-process exit statuses, which are
// not built yet.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::std::process {

[[noreturn, gnu::visibility("default")]] void exit(i32 code);
[[noreturn, gnu::visibility("default")]] void abort();

} // namespace vesk::std::process

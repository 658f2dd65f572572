/*
 * Runs the standard output cleanup through one process-wide Once and turns a panic that escapes it
 * into an abort, so run_cleanup_or_abort either returns normally or ends the process.
 */
#include "std/src/rt/cleanup.h"

#include "core/src/fmt/format_args.h"
#include "std/src/io/stdio/stdout.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sync/once.h"
#include "std/src/sys/stdio/raw_stderr.h"

namespace vesk::std::rt {

namespace {
// Constant-initialised, so it is usable before any dynamic initialiser has run.
constinit sync::Once CLEANUP;
} // namespace

void cleanup() {
  CLEANUP.call_once([] { io::cleanup(); });
}

void handle_rt_panic(alloc::boxed::AnyBox payload) {
  // Dropping could run the very code that failed; leaking cannot fail.
  (void)payload.into_raw_value();
  sys::stdio::abort_with_message(format_args<"fatal runtime error: initialization or cleanup bug, aborting\n">());
}

void run_cleanup_or_abort() {
  auto cleaned = panic::catch_unwind([] { cleanup(); });
  if (cleaned.is_err()) [[unlikely]]
    handle_rt_panic(cleaned.release_error());
}

} // namespace vesk::std::rt

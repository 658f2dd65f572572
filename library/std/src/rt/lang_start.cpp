/*
 * Carries a program from its entry to its exit code through separate catches around init,
 * main_call and the cleanup. A panic in the first or last ends in handle_rt_panic, while one in
 * main only sets the code, and control still goes on to the cleanup.
 */
#include "std/src/rt/lang_start.h"

#include "alloc/src/alloc/global.h"
#include "core/src/fmt/format_args.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/rt/cleanup.h"
#include "std/src/sys/args/unix.h"
#include "std/src/sys/exit/exit.h"
#include "std/src/sys/pal/unix/init.h"
#include "std/src/sys/pal/unix/stack_overflow.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/thread/main_thread.h"

namespace vesk::std::rt {

namespace {

void init(i64 argc, const char* const* argv, u8 sigpipe) {
  thread::record_main_thread();
  // Opening a file takes the lowest free descriptor, so with 0, 1 or 2 closed a later open could
  // receive that number and collect the program's standard output.
  sys::pal::sanitize_standard_fds();
  sys::pal::reset_sigpipe(sigpipe, Location::caller());
  sys::pal::stack_overflow::init();
  sys::args::init(static_cast<isize>(argc), argv);
}

// Drops main's panic payload inside a catch of its own: a payload whose
// destructor panics is a fatal error, not a second report.
void drop_payload(panic::Payload payload) {
  // Read before into_raw_value gives up ownership; from then on this function must both destroy
  // the value and free its memory.
  const alloc::boxed::AnyVTable* vtable = payload.vtable();
  void* value = payload.into_raw_value();
  auto dropped = panic::catch_unwind([vtable, value] {
    vtable->drop_in_place(value);
    // A zero-sized value owns no memory, so only its destructor runs.
    if (vtable->size != 0) __veskc::__vesk_dealloc(static_cast<u8*>(value), vtable->size, vtable->align);
  });
  if (dropped.is_err()) [[unlikely]] {
    (void)dropped.release_error().into_raw_value();
    sys::stdio::abort_with_message(
        format_args<"fatal runtime error: drop of the panic payload panicked, aborting\n">());
  }
}

} // namespace

i64 lang_start(const void* main_data, i32 (*main_call)(const void*), i64 argc, const char* const* argv, u8 sigpipe) {
  auto started = panic::catch_unwind([&] { init(argc, argv, sigpipe); });
  if (started.is_err()) [[unlikely]]
    handle_rt_panic(started.release_error());

  auto ran = panic::catch_unwind([&] { return main_call(main_data); });
  // Kept only if main panicked; a main that itself returns 101 looks the same to the caller.
  i64 code = 101;
  if (ran.is_ok())
    code = *ran;
  else
    drop_payload(ran.release_error());

  // Comes after drop_payload, so output printed by the payload's destructor is still flushed.
  run_cleanup_or_abort();
  sys::exit::unique_thread_exit();
  return code;
}

} // namespace vesk::std::rt

namespace __veskc {

vesk::i64 lang_start_internal(const void* main_data, vesk::i32 (*main_call)(const void*), vesk::i64 argc,
                              const char* const* argv, vesk::u8 sigpipe) {
  return vesk::std::rt::lang_start(main_data, main_call, argc, argv, sigpipe);
}

} // namespace __veskc

// The runtime entry: how a program enters the library and leaves it.
//
//   int64_t lang_start_internal(const void* main_data,
//                               int32_t (*main_call)(const void* main_data),
//                               int64_t argc, const char* const* argv,
//                               uint8_t sigpipe);
//
// The generated entry of every program calls it with its main, the process
// arguments and the SIGPIPE policy byte, and exits with the result. In
// order it:
//   1. records the calling thread as the main thread (named "main");
//   2. makes descriptors 0, 1 and 2 open ("/dev/null" fills a closed one);
//   3. applies the SIGPIPE policy (0 default: ignored; 1 inherited;
//      2 ignored; 3 default action; see sys/pal/unix/init.h);
//   4. installs the stack-overflow report for the main thread;
//   5. records the arguments;
//   6. calls main_call(main_data) once, inside a catch: its result,
//      sign-extended, or 101 when main panicked (the panic's report is
//      printed and its payload dropped);
//   7. runs the runtime's cleanup (standard output flushed);
//   8. passes the exit gate, and returns the code.
// A panic out of steps 1-5 or 7 is a bug of the runtime: "fatal runtime
// error: initialization or cleanup bug, aborting". A payload whose drop
// panics ends with "fatal runtime error: drop of the panic payload
// panicked, aborting". Both abort (SIGABRT) after writing their line to
// descriptor 2.
//
// C++ programs reach the same entry through `run_main` (rt/run_main.h).
#pragma once

#include "core/src/primitive/int.h"

namespace __veskc {
extern "C" [[gnu::visibility("default")]] vesk::i64 lang_start_internal(const void* main_data,
                                                                        vesk::i32 (*main_call)(const void* main_data),
                                                                        vesk::i64 argc, const char* const* argv,
                                                                        vesk::u8 sigpipe);
} // namespace __veskc

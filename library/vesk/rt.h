/// \file
/// vesk/rt.h: entering and leaving a program through the runtime.
///
///     int main(int argc, char** argv) {
///       return vesk::rt::run_main(argc, argv, [&] { return run(argc, argv); });
///     }
///
/// `run_main` gives a C++ main the start-up and shut-down of every program
/// of the language: descriptors 0-2 open ("/dev/null" fills a closed one),
/// SIGPIPE ignored (or as `vesk::rt::SigPipe` says), the thread named
/// "main", a panic out of the callable reported on standard error and
/// turned into status 101 after the destructors of the frames it crossed
/// ran, standard output flushed. The callable returns the exit status (or
/// nothing, for 0); the result is what main returns.
///
/// `vesk::process::exit(code)` flushes standard output and exits from any
/// thread (only the first caller exits; another thread calling it
/// meanwhile never returns); `vesk::process::abort()` ends the process at
/// once with SIGABRT, flushing nothing.
///
/// The C entry that generated code calls is `lang_start_internal`
/// (std/src/rt/lang_start.h declares it; the README documents it).
#pragma once

#include "std/src/process/exit.h"
#include "std/src/rt/cleanup.h"
#include "std/src/rt/run_main.h"

namespace vesk::rt {
using ::vesk::std::rt::cleanup;
using ::vesk::std::rt::run_main;
using ::vesk::std::rt::SigPipe;
} // namespace vesk::rt

namespace vesk::process {
using ::vesk::std::process::abort;
using ::vesk::std::process::exit;
} // namespace vesk::process

#include "vesk/prelude.h"

/// \file
/// vesk/stdio.h: the standard streams and printing.
///
///     println<"{} files, {:.1} MiB">(count, size);   // vesk::prelude, once this is included
///     eprintln<"warning: {}">(message);
///     auto in = vesk::io::stdin();
///     for (auto line = in.lines(); ...)              // the rest of the input
///
/// `print`, `println`, `eprint` and `eprintln` take the format string as a
/// template argument, checked while compiling as `format_args` checks it;
/// they panic "failed printing to stdout: <error>" (or stderr) when the
/// stream fails, which a closed descriptor never does: it swallows the
/// text. Standard output is line-buffered (1024 bytes) and flushed at the
/// end of a program that entered through `vesk::rt::run_main` or exits
/// through `vesk::process::exit`; standard error is unbuffered; standard
/// input is buffered (8192 bytes). The handles `stdout()`, `stderr()` and
/// `stdin()` are copyable and lock for each operation; `lock()` holds the
/// stream across several (standard output and error re-entrantly, so a
/// Display that prints does not deadlock). `take_fd()` detaches a standard
/// descriptor as an OwnedFd and leaves "/dev/null" in its place.
///
/// `set_output_capture(sink)` sends this thread's prints and panic reports
/// into a shared byte vector (`LocalStream`), as a test harness wants;
/// other threads are not affected. The streams live for the whole process
/// and are never destroyed.
#pragma once

#include "alloc/src/io/lines.h"
#include "std/src/io/stdio/output_capture.h"
#include "std/src/io/stdio/print.h"
#include "std/src/io/stdio/raw.h"
#include "std/src/io/stdio/stderr.h"
#include "std/src/io/stdio/stdin.h"
#include "std/src/io/stdio/stdout.h"
#include "vesk/io.h"
#include "vesk/rtti.h"

namespace vesk::io {
using ::vesk::alloc::io::Lines;
using ::vesk::std::io::_eprint;
using ::vesk::std::io::_print;
using ::vesk::std::io::attempt_print_to_stderr;
using ::vesk::std::io::eprint;
using ::vesk::std::io::eprintln;
using ::vesk::std::io::LocalStream;
using ::vesk::std::io::print;
using ::vesk::std::io::println;
using ::vesk::std::io::set_output_capture;
using ::vesk::std::io::Stderr;
using ::vesk::std::io::stderr;
using ::vesk::std::io::StderrLock;
using ::vesk::std::io::Stdin;
using ::vesk::std::io::stdin;
using ::vesk::std::io::StdinLock;
using ::vesk::std::io::Stdout;
using ::vesk::std::io::stdout;
using ::vesk::std::io::StdoutLock;
using ::vesk::std::io::try_set_output_capture;
} // namespace vesk::io

#include "vesk/prelude.h"

// The print functions join the prelude here rather than in vesk/prelude.h,
// which declares nothing of the std layer: a program that includes only
// the vocabulary keeps `vesk::std` out of its way.
namespace vesk::prelude {
using ::vesk::std::io::eprint;
using ::vesk::std::io::eprintln;
using ::vesk::std::io::print;
using ::vesk::std::io::println;
} // namespace vesk::prelude

// Printing: the entry points behind the print operations, and the print
// functions for C++ programs.
//
//   print<"{} of {}\n">(done, total);      // standard output
//   println<"{:>8.3}">(ratio);             // the same with a newline added
//   eprint<"...">(...), eprintln<"...">(...)   // standard error
//
// The format string is checked while compiling, exactly as format_args
// checks it (a malformed string, a missing argument or a type without the
// interface does not compile).
//
// - `_print(args)`: into this thread's output capture when one is
//   installed (output_capture.h), else to standard output through one lock
//   hold. An I/O error (anything but a closed descriptor, which swallows
//   the text) panics "failed printing to stdout: " + the error's text; a
//   formatter that fails without an I/O error panics "a formatting trait
//   implementation returned an error when the underlying stream did not".
// - `_eprint(args)`: the same with standard error ("failed printing to
//   stderr: ...").
// - `attempt_print_to_stderr(args)`: the capture, else standard error;
//   every failure is ignored and it never panics.
#pragma once

#include "core/src/fmt/arguments.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/format_string.h"

namespace vesk::std::io {

[[gnu::visibility("default")]] void _print(core::fmt::Arguments args);
[[gnu::visibility("default")]] void _eprint(core::fmt::Arguments args);
[[gnu::visibility("default")]] void attempt_print_to_stderr(core::fmt::Arguments args);

namespace detail {
// The format string with "\n" appended.
template <core::fmt::detail::FormatString S> consteval auto with_newline() {
  char text[S.length + 2] = {};
  for (usize i = 0; i < S.length; ++i) text[i] = S.text[i];
  text[S.length] = '\n';
  return core::fmt::detail::FormatString<S.length + 2>(text);
}
} // namespace detail

template <core::fmt::detail::FormatString S, class... Args> void print(const Args&... args) {
  _print(core::fmt::format_args<S>(args...));
}
template <core::fmt::detail::FormatString S, class... Args> void println(const Args&... args) {
  _print(core::fmt::format_args<detail::with_newline<S>()>(args...));
}
template <core::fmt::detail::FormatString S, class... Args> void eprint(const Args&... args) {
  _eprint(core::fmt::format_args<S>(args...));
}
template <core::fmt::detail::FormatString S, class... Args> void eprintln(const Args&... args) {
  _eprint(core::fmt::format_args<detail::with_newline<S>()>(args...));
}

} // namespace vesk::std::io

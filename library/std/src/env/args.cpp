/*
 * Args wraps an ArgsOs and converts each OsString only when it is taken from either end, so an
 * argument nobody takes is never checked for UTF-8.
 */
#include "std/src/env/args.h"

#include "core/src/fmt/builders.h"
#include "std/src/sys/args/unix.h"

namespace vesk::std::env {

namespace {
Option<alloc::string::String> to_string(Option<OsString> arg, Location at) {
  if (arg.is_none()) return None;
  // A failed conversion panics with `at`, which next and next_back default to their own caller.
  return arg->into_string().unwrap(at);
}
} // namespace

Option<alloc::string::String> Args::next(Location at) { return to_string(inner.next(), at); }
Option<alloc::string::String> Args::next_back(Location at) { return to_string(inner.next_back(), at); }

ArgsOs args_os() { return ArgsOs(sys::args::args()); }
Args args() { return Args(args_os()); }

} // namespace vesk::std::env

namespace vesk::core::fmt {

Result Debug<std::env::ArgsOs>::fmt(const std::env::ArgsOs& args, Formatter& f) {
  return f.debug_struct("ArgsOs").field("inner", args.remaining()).finish();
}
Result Debug<std::env::Args>::fmt(const std::env::Args& args, Formatter& f) {
  // Shows the unconverted OsStrings, so formatting cannot panic on invalid UTF-8.
  return f.debug_struct("Args").field("inner", args.inner.remaining()).finish();
}

} // namespace vesk::core::fmt

// The command-line arguments of the process, as snapshots.
//
// `args_os()` copies the arguments recorded when the library was loaded
// (or when the runtime entry ran) into an ArgsOs, which yields them as
// OsStrings; `args()` is the same snapshot yielding Strings. Both are
// owning iterators from either end (`next`, `next_back`) with the exact
// remaining count (`len`), and work in range-for. A snapshot does not see
// later changes; arguments never change anyway.
//
// Args converts each argument as it is taken: one that is not valid UTF-8
// panics at the caller with "called `Result::unwrap()` on an `Err` value:"
// and the argument's Debug form; ArgsOs yields it unchanged.
//
// Debug: "ArgsOs { inner: [...] }" and "Args { inner: [...] }" with the
// remaining arguments in OsString Debug form.
//
// Allocation: one vector and one string per argument, at snapshot time.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "std/src/env/snapshot.h"

namespace vesk::std::env {

class [[gnu::visibility("default")]] ArgsOs : public detail::NextRange<ArgsOs, OsString> {
public:
  explicit ArgsOs(alloc::vec::Vec<OsString> args) : inner_(static_cast<alloc::vec::Vec<OsString>&&>(args)) {}
  Option<OsString> next() { return inner_.next(); }
  Option<OsString> next_back() { return inner_.next_back(); }
  usize len() const { return inner_.len(); }
  bool is_empty() const { return len() == 0; }
  Slice<OsString> remaining() const { return inner_.remaining(); }

private:
  detail::Snapshot<OsString> inner_;
};

class [[gnu::visibility("default")]] Args : public detail::NextRange<Args, alloc::string::String> {
public:
  explicit Args(ArgsOs args) : inner(static_cast<ArgsOs&&>(args)) {}
  Option<alloc::string::String> next(Location at = Location::caller());
  Option<alloc::string::String> next_back(Location at = Location::caller());
  usize len() const { return inner.len(); }
  bool is_empty() const { return inner.is_empty(); }

  ArgsOs inner;
};

[[gnu::visibility("default")]] ArgsOs args_os();
[[gnu::visibility("default")]] Args args();

} // namespace vesk::std::env

namespace vesk::core::fmt {
template <> struct Debug<std::env::ArgsOs> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::ArgsOs& args, Formatter& f);
};
template <> struct Debug<std::env::Args> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::Args& args, Formatter& f);
};
} // namespace vesk::core::fmt

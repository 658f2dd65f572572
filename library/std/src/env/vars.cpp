/*
 * Reads and changes the process environment through the sys layer and turns the results into owned
 * strings, errors or iterators. A single lookup runs a callback on the borrowed value, while a
 * listing takes one snapshot up front and hands it out pair by pair, with Vars as a UTF-8 checking
 * wrapper around VarsOs. The formatting half prints errors and the pairs an iterator has not yet
 * yielded.
 */
#include "std/src/env/vars.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/str/converts.h"
#include "std/src/sys/env/unix.h"

namespace vesk::std::env {

Option<OsString> var_os(OsStr name) { return sys::env::getenv(name); }

// Checked on the borrowed value and copied once, under the read lock.
Result<alloc::string::String, VarError> var(OsStr name) {
  return sys::env::with_var(name, [](Option<Slice<u8>> value) -> Result<alloc::string::String, VarError> {
    if (value.is_none()) return Err(VarError::not_present());
    const Result<Str, core::str::Utf8Error> text = core::str::from_utf8(*value);
    // The error outlives the callback, so it takes its own copy of the raw bytes. A value of the
    // bytes 66 6F 80 ends up here, since 80 cannot start a UTF-8 sequence.
    if (text.is_err()) return Err(VarError::not_unicode(OsString::from(OsStr::from_bytes(*value))));
    return Ok(alloc::string::String::from(text.value()));
  });
}

VarsOs vars_os() { return VarsOs(sys::env::env()); }
Vars vars() { return Vars(vars_os()); }

core::io::Result<void> set_var(OsStr name, OsStr value) { return sys::env::setenv(name, value); }
core::io::Result<void> remove_var(OsStr name) { return sys::env::unsetenv(name); }

namespace {
// The key first, then the value, as the pair is taken.
Option<StringPair> to_strings(Option<EnvPair> pair, Location at) {
  // The end of the snapshot passes through as None, so only a pair that exists can panic.
  if (pair.is_none()) return None;
  // The pair has already left the snapshot at this point, so a panic here does not put it back.
  alloc::string::String key = pair->first.into_string().unwrap(at);
  alloc::string::String value = pair->second.into_string().unwrap(at);
  return StringPair(static_cast<alloc::string::String&&>(key), static_cast<alloc::string::String&&>(value));
}

// The remaining pairs as a list of two-element tuples.
struct PairTuple {
  // Borrowed from the list being printed, which must outlive this view.
  const EnvPair* pair;
};
struct PairList {
  Slice<EnvPair> pairs;
};
} // namespace

Option<StringPair> Vars::next(Location at) { return to_strings(inner.next(), at); }
Option<StringPair> Vars::next_back(Location at) { return to_strings(inner.next_back(), at); }

} // namespace vesk::std::env

namespace vesk::core::fmt {

template <> struct Debug<std::env::PairTuple> {
  static Result fmt(const std::env::PairTuple& tuple, Formatter& f) {
    return f.debug_tuple("").field(tuple.pair->first).field(tuple.pair->second).finish();
  }
};
template <> struct Debug<std::env::PairList> {
  static Result fmt(const std::env::PairList& list, Formatter& f) {
    DebugList out = f.debug_list();
    // The temporary tuple lives until the end of the statement, long enough for entry to print it.
    for (const std::env::EnvPair& pair : list.pairs) out.entry(std::env::PairTuple{&pair});
    return out.finish();
  }
};

Result Display<std::env::VarError>::fmt(const std::env::VarError& error, Formatter& f) {
  if (error.kind() == std::env::VarError::NotPresent) return f.write_str("environment variable not found");
  return f.write_fmt(format_args<"environment variable was not valid unicode: {:?}">(error.value()));
}
Result Debug<std::env::VarError>::fmt(const std::env::VarError& error, Formatter& f) {
  if (error.kind() == std::env::VarError::NotPresent) return f.write_str("NotPresent");
  return f.debug_tuple("NotUnicode").field(error.value()).finish();
}
Result Debug<std::env::VarsOs>::fmt(const std::env::VarsOs& vars, Formatter& f) {
  return f.debug_struct("VarsOs").field("inner", std::env::PairList{vars.remaining()}).finish();
}
Result Debug<std::env::Vars>::fmt(const std::env::Vars& vars, Formatter& f) {
  // Goes through to the VarsOs inside, so the list prints directly under "inner" without a nested
  // VarsOs. The pairs print as OsStrings, so one that is not UTF-8 does not panic here as it would
  // in next.
  return f.debug_struct("Vars").field("inner", std::env::PairList{vars.inner.remaining()}).finish();
}

} // namespace vesk::core::fmt

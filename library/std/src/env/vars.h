// Environment variables: read one, list all, set and remove.
//
// Every access goes through the environment lock (readers share it,
// setting and removing exclude them), so changes racing reads on other
// threads are safe as long as nobody calls glibc's environment functions
// directly.
//
// - `var_os(name)`: a copy of the value, or none. A name that no variable
//   can have (empty, containing '=' or a NUL byte) reads as absent.
// - `var(name)`: the value as a String, or a VarError: NotPresent when it
//   is absent, NotUnicode (with the value) when it is not valid UTF-8.
// - `vars_os()`: a snapshot of every variable as (key, value) pairs, in
//   the environment's order; `vars()` is the same yielding Strings and
//   panics, as Args does, at the caller when a key or value is not UTF-8.
//   Both iterate from either end with the exact remaining count. A snapshot
//   does not see later changes. Entries without an '=' after their first
//   byte are left out; a leading '=' belongs to the key.
// - `set_var(name, value)` and `remove_var(name)`: change the environment
//   of the process. A NUL byte in the name or value gives "file name
//   contained an unexpected NUL byte" (InvalidInput); glibc refuses an
//   empty name or one containing '=' (EINVAL, the OS error). Removing a
//   variable that is not set succeeds.
//
// VarError displays "environment variable not found" or "environment
// variable was not valid unicode: " and the value's Debug form; its Debug
// is NotPresent or NotUnicode("..."). VarsOs and Vars print as
// "VarsOs { inner: [(key, value), ...] }" and "Vars { inner: [...] }".
//
// Allocation: `var_os` and `var` copy the value; snapshots copy every pair.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "std/src/env/snapshot.h"

#include <utility>

namespace vesk::std::env {

class [[gnu::visibility("default")]] VarError {
public:
  enum class Kind : u8 { NotPresent, NotUnicode };
  static constexpr Kind NotPresent = Kind::NotPresent;
  static constexpr Kind NotUnicode = Kind::NotUnicode;

  static VarError not_present() { return VarError(Kind::NotPresent, OsString()); }
  static VarError not_unicode(OsString value) { return VarError(Kind::NotUnicode, static_cast<OsString&&>(value)); }

  Kind kind() const { return kind_; }
  // The value that was not UTF-8; empty for NotPresent.
  const OsString& value() const { return value_; }
  OsString into_value() { return static_cast<OsString&&>(value_); }

  friend bool operator==(const VarError& a, const VarError& b) { return a.kind_ == b.kind_ && a.value_ == b.value_; }

private:
  VarError(Kind kind, OsString value) : kind_(kind), value_(static_cast<OsString&&>(value)) {}
  Kind kind_;
  OsString value_;
};

using EnvPair = ::std::pair<OsString, OsString>;

class [[gnu::visibility("default")]] VarsOs : public detail::NextRange<VarsOs, EnvPair> {
public:
  explicit VarsOs(alloc::vec::Vec<EnvPair> vars) : inner_(static_cast<alloc::vec::Vec<EnvPair>&&>(vars)) {}
  Option<EnvPair> next() { return inner_.next(); }
  Option<EnvPair> next_back() { return inner_.next_back(); }
  usize len() const { return inner_.len(); }
  bool is_empty() const { return len() == 0; }
  Slice<EnvPair> remaining() const { return inner_.remaining(); }

private:
  detail::Snapshot<EnvPair> inner_;
};

using StringPair = ::std::pair<alloc::string::String, alloc::string::String>;

class [[gnu::visibility("default")]] Vars : public detail::NextRange<Vars, StringPair> {
public:
  explicit Vars(VarsOs vars) : inner(static_cast<VarsOs&&>(vars)) {}
  Option<StringPair> next(Location at = Location::caller());
  Option<StringPair> next_back(Location at = Location::caller());
  usize len() const { return inner.len(); }
  bool is_empty() const { return inner.is_empty(); }

  VarsOs inner;
};

[[gnu::visibility("default")]] Option<OsString> var_os(OsStr name);
[[gnu::visibility("default")]] Result<alloc::string::String, VarError> var(OsStr name);
[[gnu::visibility("default")]] VarsOs vars_os();
[[gnu::visibility("default")]] Vars vars();
[[nodiscard, gnu::visibility("default")]] core::io::Result<void> set_var(OsStr name, OsStr value);
[[nodiscard, gnu::visibility("default")]] core::io::Result<void> remove_var(OsStr name);

} // namespace vesk::std::env

namespace vesk::core::fmt {
template <> struct Display<std::env::VarError> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::VarError& error, Formatter& f);
};
template <> struct Debug<std::env::VarError> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::VarError& error, Formatter& f);
};
template <> struct Debug<std::env::VarsOs> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::VarsOs& vars, Formatter& f);
};
template <> struct Debug<std::env::Vars> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::Vars& vars, Formatter& f);
};
} // namespace vesk::core::fmt

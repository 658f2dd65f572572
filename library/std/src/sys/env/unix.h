// The process environment as glibc keeps it: one variable read, set or
// removed, and a snapshot of all of them.
//
// Every function here takes ENV_LOCK itself (sys/env/lock.h), except
// `getenv_locked`, whose caller holds it. Names and values reach glibc as
// NUL-terminated strings through `run_with_cstr` (a 384-byte stack buffer,
// the heap beyond).
//
// - `getenv(name)`: a copy of the value, or none. A name that glibc could
//   not hold (empty, containing '=' or a NUL byte) reads as absent without
//   asking glibc, whose getenv("A=B") would answer with the tail of another
//   variable.
// - `with_var(name, f)`: `f` called with the value borrowed from the
//   environment (or none), under the read side; nothing is copied, so the
//   panic path reads VESK_BACKTRACE without allocating.
// - `setenv(name, value)`: setenv(name, value, 1) under the write side. A
//   NUL byte in either gives "file name contained an unexpected NUL byte"
//   (InvalidInput); glibc's refusal (an empty name or one containing '=':
//   EINVAL; ENOMEM) is the OS error.
// - `unsetenv(name)`: the same for unsetenv(name); removing an absent
//   variable succeeds.
// - `env()`: every entry of `environ` that `parse_entry` accepts, copied
//   under the read side; a null `environ` gives none.
// - `parse_entry(entry)`: key and value of one "KEY=VALUE" entry. The '='
//   is searched from the second byte, so a leading '=' belongs to the key;
//   entries shorter than two bytes, or without such an '=', give none.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "alloc/src/vec/vec.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"
#include "std/src/sys/env/lock.h"

#include <utility>

namespace vesk::std::sys::env {

[[gnu::visibility("default")]] bool is_valid_name(OsStr name);

// The caller holds ENV_LOCK; the value is valid until it releases it.
// The pointer form (null: absent) comes back in a register, where the
// optional view would make a round trip through memory.
[[gnu::visibility("default")]] const char* getenv_c_locked(OsStr name);
inline Option<Slice<u8>> getenv_locked(OsStr name) {
  const char* value = getenv_c_locked(name);
  if (value == nullptr) return None;
  // glibc's strlen: values are short, and its vector form wins there.
  return Slice<u8>(reinterpret_cast<const u8*>(value), __builtin_strlen(value));
}

template <class F> decltype(auto) with_var(OsStr name, F&& f) {
  const EnvReadGuard guard = env_read_lock();
  return static_cast<F&&>(f)(getenv_locked(name));
}

[[gnu::visibility("default")]] Option<OsString> getenv(OsStr name);
[[nodiscard, gnu::visibility("default")]] core::io::Result<void> setenv(OsStr name, OsStr value);
[[nodiscard, gnu::visibility("default")]] core::io::Result<void> unsetenv(OsStr name);

[[gnu::visibility("default")]] Option<::std::pair<Slice<u8>, Slice<u8>>> parse_entry(Slice<u8> entry);
[[gnu::visibility("default")]] alloc::vec::Vec<::std::pair<OsString, OsString>> env();

} // namespace vesk::std::sys::env

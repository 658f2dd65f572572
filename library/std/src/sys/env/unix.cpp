/*
 * Reads, sets, removes and lists environment variables through glibc while holding ENV_LOCK. A
 * lookup runs from getenv through with_var, which takes the read side, down to getenv_c_locked,
 * and the value is copied before the lock is released. setenv and unsetenv build their C strings
 * first and take the write side just around the glibc call.
 */
#include "std/src/sys/env/unix.h"

#include "core/src/slice/memchr.h"
#include "std/src/sys/helpers/small_c_string.h"
#include "std/src/sys/pal/unix/cvt.h"

#include <stdlib.h>
#include <unistd.h>

namespace vesk::std::sys::env {

bool is_valid_name(OsStr name) { return !name.is_empty() && core::slice::memchr('=', name.as_bytes()).is_none(); }

const char* getenv_c_locked(OsStr name) {
  if (!is_valid_name(name)) return nullptr;
  // A NUL byte in the name fails the conversion: such a name is absent.
  auto found = helpers::run_with_cstr(name.as_bytes(), [](core::ffi::CStr c_name) -> core::io::Result<const char*> {
    // The result points into the environment, not into the temporary name, so it stays usable
    // after run_with_cstr returns.
    return Ok(static_cast<const char*>(::getenv(c_name.as_ptr())));
  });
  return found.is_ok() ? found.value() : nullptr;
}

Option<OsString> getenv(OsStr name) {
  return with_var(name, [](Option<Slice<u8>> value) -> Option<OsString> {
    if (value.is_none()) return None;
    return OsString::from(OsStr::from_bytes(*value));
  });
}

core::io::Result<void> setenv(OsStr name, OsStr value) {
  return helpers::run_with_cstr(name.as_bytes(), [value](core::ffi::CStr c_name) -> core::io::Result<void> {
    return helpers::run_with_cstr(value.as_bytes(), [c_name](core::ffi::CStr c_value) -> core::io::Result<void> {
      // Both conversions are finished here, so a NUL byte in either string returns before the lock
      // is taken.
      const auto guard = ENV_LOCK.write();
      VESK_TRY(pal::cvt(::setenv(c_name.as_ptr(), c_value.as_ptr(), 1)));
      return Ok();
    });
  });
}

core::io::Result<void> unsetenv(OsStr name) {
  return helpers::run_with_cstr(name.as_bytes(), [](core::ffi::CStr c_name) -> core::io::Result<void> {
    const auto guard = ENV_LOCK.write();
    VESK_TRY(pal::cvt(::unsetenv(c_name.as_ptr())));
    return Ok();
  });
}

Option<::std::pair<Slice<u8>, Slice<u8>>> parse_entry(Slice<u8> entry) {
  if (entry.len() < 2) return None;
  const Option<usize> at = core::slice::memchr('=', Slice<u8>(entry.data() + 1, entry.len() - 1));
  if (at.is_none()) return None;
  // The search began at index 1, so its result is one short: for "=C:=x" memchr finds 2 in "C:=x",
  // split is 3, the key is "=C:" and the value "x".
  const usize split = *at + 1;
  return ::std::pair{Slice<u8>(entry.data(), split), Slice<u8>(entry.data() + split + 1, entry.len() - split - 1)};
}

alloc::vec::Vec<::std::pair<OsString, OsString>> env() {
  alloc::vec::Vec<::std::pair<OsString, OsString>> pairs;
  // Held through the whole walk, since a setenv may move the `environ` array.
  const EnvReadGuard guard = env_read_lock();
  if (environ == nullptr) return pairs;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const Option<::std::pair<Slice<u8>, Slice<u8>>> parts =
        parse_entry(Slice<u8>(reinterpret_cast<const u8*>(*entry), __builtin_strlen(*entry)));
    if (parts.is_none()) continue;
    pairs.push(
        ::std::pair{OsString::from(OsStr::from_bytes(parts->first)), OsString::from(OsStr::from_bytes(parts->second))});
  }
  return pairs;
}

} // namespace vesk::std::sys::env

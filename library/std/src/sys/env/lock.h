// ENV_LOCK: the one lock over the process environment.
//
// glibc does not protect `environ`: setenv may move the array and replace
// the strings that a reader is walking. Every access this library makes
// goes through ENV_LOCK: reading one variable, listing them all, the
// password database (which reads the environment) and, in the process
// code, spawning and exec take the read side; setting and removing take the
// write side. Code outside the library that calls glibc's environment
// functions directly bypasses it.
//
// The lock does not track panics: nothing that holds it can panic, and a
// poisoned environment would serve nobody. A zero-filled lock is unlocked,
// so the static is constant-initialised and needs no destruction.
//
// `env_read_lock()` takes the read side, unless the calling thread holds it
// already: an allocation that fails while a reader copies a value reports
// the failure, and the report reads VESK_BACKTRACE; taking the read side a
// second time could wait behind a queued writer for ever, since writers are
// preferred. The guard it returns releases only what it took.
#pragma once

#include "core/src/option/option.h"
#include "std/src/sync/nonpoison/rwlock.h"

namespace vesk::std::sys::env {

[[gnu::visibility("default")]] extern std::sync::nonpoison::RwLock<void> ENV_LOCK;

class [[nodiscard, gnu::visibility("default")]] EnvReadGuard {
public:
  EnvReadGuard(EnvReadGuard && other) noexcept;
  EnvReadGuard& operator=(EnvReadGuard&&) = delete;
  EnvReadGuard(const EnvReadGuard&) = delete;
  ~EnvReadGuard();

private:
  friend EnvReadGuard env_read_lock();
  EnvReadGuard();
  Option<std::sync::nonpoison::RwLockReadGuard<void>> guard_;
  bool took_; // false for a guard whose thread already held the read side
};

[[gnu::visibility("default")]] EnvReadGuard env_read_lock();

} // namespace vesk::std::sys::env

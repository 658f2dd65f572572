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
#pragma once

#include "std/src/sync/nonpoison/rwlock.h"

namespace vesk::std::sys::env {

[[gnu::visibility("default")]] extern std::sync::nonpoison::RwLock<void> ENV_LOCK;

// The read side, for the environment readers of other subjects.
inline std::sync::nonpoison::RwLockReadGuard<void> env_read_lock() { return ENV_LOCK.read(); }

} // namespace vesk::std::sys::env

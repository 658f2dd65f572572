#include "std/src/sys/env/lock.h"

#include <utility>

namespace vesk::std::sys::env {

constinit std::sync::nonpoison::RwLock<void> ENV_LOCK;

namespace {
// Whether this thread holds the read side through an EnvReadGuard.
constinit thread_local bool READ_HELD_HERE = false;
} // namespace

EnvReadGuard::EnvReadGuard() : took_(!READ_HELD_HERE) {
  if (!took_) return;
  guard_.emplace(ENV_LOCK.read());
  READ_HELD_HERE = true;
}
EnvReadGuard::EnvReadGuard(EnvReadGuard&& other) noexcept
    : guard_(::std::move(other.guard_)), took_(::std::exchange(other.took_, false)) {}
// The flag goes first; the read side is released with the member after.
EnvReadGuard::~EnvReadGuard() {
  if (took_) READ_HELD_HERE = false;
}

EnvReadGuard env_read_lock() { return EnvReadGuard(); }

} // namespace vesk::std::sys::env

/*
 * A thread-local flag shadows the mutex: set once it is taken, cleared in the destructor body
 * before guard_ releases it.
 */
#include "std/src/sys/backtrace/lock.h"

#include <utility>

namespace vesk::std::sys::backtrace {

constinit std::sync::nonpoison::Mutex<void> LOCK;

namespace {
constinit thread_local bool HELD_HERE = false;
} // namespace

BacktraceLock::BacktraceLock(std::sync::nonpoison::MutexGuard<void> guard) : guard_(::std::move(guard)), owns_(true) {
  HELD_HERE = true;
}
// Clears other.owns_, or the moved-from object's destructor would reset the flag while the lock is
// still held.
BacktraceLock::BacktraceLock(BacktraceLock&& other) noexcept
    : guard_(::std::move(other.guard_)), owns_(::std::exchange(other.owns_, false)) {}
BacktraceLock::~BacktraceLock() {
  if (owns_) HELD_HERE = false;
}

BacktraceLock lock() { return BacktraceLock(LOCK.lock()); }
bool held_by_current_thread() { return HELD_HERE; }

} // namespace vesk::std::sys::backtrace

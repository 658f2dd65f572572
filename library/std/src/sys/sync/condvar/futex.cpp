#include "std/src/sys/sync/condvar/futex.h"

namespace vesk::std::sys::sync {

bool Condvar::wait_optional_timeout(Mutex& mutex, Option<core::time::Duration> timeout) {
  // Read before unlocking: a notify after the unlock then changes the value
  // the kernel compares against, and the wait cannot miss it.
  const u32 seen = futex_.load(::vesk::core::sync::atomic::memory_order_relaxed);
  mutex.unlock();
  const bool woken = futex::futex_wait(&futex_, seen, timeout);
  mutex.lock();
  return woken;
}

void Condvar::wait(Mutex& mutex) { (void)wait_optional_timeout(mutex, None); }

bool Condvar::wait_timeout(Mutex& mutex, core::time::Duration timeout) { return wait_optional_timeout(mutex, timeout); }

} // namespace vesk::std::sys::sync

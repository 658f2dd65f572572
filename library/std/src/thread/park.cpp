#include "std/src/thread/park.h"

#include "core/src/fmt/format_args.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/sync/thread_parking/futex.h"
#include "std/src/thread/current.h"

namespace vesk::std::thread {

void Thread::park() const { sys::sync::thread_parking::park(inner_->parker); }

void Thread::park_timeout(core::time::Duration timeout) const {
  sys::sync::thread_parking::park_timeout(inner_->parker, timeout);
}

void Thread::unpark() const { sys::sync::thread_parking::unpark(inner_->parker); }

namespace {

// Armed while the free functions get the handle and park on it: a panic in
// between would leave whatever the caller is synchronising with in a state
// nobody can recover from, so its unwinding ends the process here.
struct SynchronizationGuard {
  bool armed = true;
  ~SynchronizationGuard() {
    if (armed)
      sys::stdio::abort_with_message(
          format_args<
              "fatal runtime error: an irrecoverable error occurred while synchronizing threads, aborting\n">());
  }
};

} // namespace

void park() {
  SynchronizationGuard guard;
  const Thread thread = current();
  thread.park();
  guard.armed = false;
}

void park_timeout(core::time::Duration timeout) {
  SynchronizationGuard guard;
  const Thread thread = current();
  thread.park_timeout(timeout);
  guard.armed = false;
}

void park_timeout_ms(u32 ms) { park_timeout(core::time::Duration(ms / 1000, (ms % 1000) * 1000000)); }

} // namespace vesk::std::thread

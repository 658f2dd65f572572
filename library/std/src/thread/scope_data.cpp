#include "std/src/thread/scope_data.h"

#include "core/src/panicking/panicking.h"

namespace vesk::std::thread {

void ScopeData::decrement_num_running_threads(bool panicked) const {
  if (panicked) a_thread_panicked.store(true, core::sync::atomic::memory_order_relaxed);
  // Release: everything the thread did, and the flag, happens before the
  // scope's acquiring load of 0.
  if (num_running_threads.fetch_sub(1, core::sync::atomic::memory_order_release) == 1) main_thread.unpark();
}

void ScopeData::overflow(Location at) const {
  decrement_num_running_threads(false);
  core::panicking::panic("too many running threads in thread scope", at);
}

} // namespace vesk::std::thread

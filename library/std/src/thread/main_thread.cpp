#include "std/src/thread/main_thread.h"

#include "core/src/sync/atomic.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/thread/current.h"

namespace vesk::std::thread {

namespace {
// 0 until recorded. Written before main runs and read by any thread.
constinit core::sync::atomic::Atomic<u64> MAIN{0};
} // namespace

void set_main_thread(ThreadId id) { MAIN.store(id.as_u64(), core::sync::atomic::memory_order_release); }

void record_main_thread() { set_main_thread(current_id()); }

Option<ThreadId> main_thread() {
  const u64 id = MAIN.load(core::sync::atomic::memory_order_acquire);
  if (id == 0) return None;
  return ThreadId::from_u64(id);
}

namespace {

// The runtime entry records the main thread before main runs. C++ programs
// that keep their own main never call it, so the library also records the
// thread that loads it, when that is the process's first thread (its kernel
// id is the process id): their main thread is "main" in reports too, and a
// library loaded later by another thread names no thread "main".
[[gnu::constructor]] void record_main_thread_at_load() {
  if (sys::thread::gettid() == sys::thread::getpid()) record_main_thread();
}

} // namespace

} // namespace vesk::std::thread

#include "std/src/sys/thread/os_id.h"
#include "core/src/sync/atomic.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace vesk::std::sys::thread {

namespace {

using GettidFn = pid_t (*)();

pid_t raw_gettid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Null until looked up; then glibc's function or the raw call. Every thread
// that races here stores the same value.
core::sync::atomic::Atomic<GettidFn> GETTID{nullptr};

GettidFn resolve() {
  void* found = ::dlsym(RTLD_DEFAULT, "gettid");
  const GettidFn fn = found != nullptr ? reinterpret_cast<GettidFn>(found) : &raw_gettid;
  GETTID.store(fn, core::sync::atomic::memory_order_relaxed);
  return fn;
}

} // namespace

u64 gettid() {
  GettidFn fn = GETTID.load(core::sync::atomic::memory_order_relaxed);
  if (fn == nullptr) [[unlikely]]
    fn = resolve();
  return static_cast<u64>(fn());
}

} // namespace vesk::std::sys::thread

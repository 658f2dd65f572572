#include "std/src/sys/thread_local/destructors.h"

#include "core/src/cell/panics.h"
#include "core/src/fmt/format_args.h"
#include "core/src/panic/location.h"
#include "core/src/sync/atomic.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/thread_local/key.h"
#include "std/src/thread/current.h"

#include <dlfcn.h>
#include <stdlib.h>

// The shared object's own handle, which glibc uses to keep the object
// loaded while destructors registered for it are pending.
extern "C" void* __dso_handle;

namespace vesk::std::sys::thread_locals {

namespace {

struct Pair {
  void* object;
  Dtor dtor;
};

// The fallback registry: a single-owner cell over a growable array, in
// memory of the system allocator. Trivially destructible, so the thread's
// own teardown never touches it; `run` frees it.
struct DtorList {
  bool borrowed;
  Pair* data;
  usize len;
  usize capacity;
};
constinit thread_local DtorList DTORS_LIST{false, nullptr, 0, 0};

// Set when the exit-guard key destructor first runs on this thread: from
// then on, registrations go on the fallback list.
constinit thread_local bool IN_KEY_DTOR = false;

LazyKey DTORS(&detail::run);

// The registration function: a sentinel until looked up, then glibc's or
// null.
detail::ThreadAtexitFn const NOT_LOOKED_UP = reinterpret_cast<detail::ThreadAtexitFn>(1);
core::sync::atomic::Atomic<detail::ThreadAtexitFn> THREAD_ATEXIT{NOT_LOOKED_UP};

detail::ThreadAtexitFn thread_atexit() {
  detail::ThreadAtexitFn fn = THREAD_ATEXIT.load(core::sync::atomic::memory_order_acquire);
  if (fn != NOT_LOOKED_UP) [[likely]]
    return fn;
  void* found = ::dlsym(RTLD_DEFAULT, "__cxa_thread_atexit_impl");
  fn = reinterpret_cast<detail::ThreadAtexitFn>(found);
  detail::ThreadAtexitFn expected = NOT_LOOKED_UP;
  if (!THREAD_ATEXIT.compare_exchange_strong(expected, fn, core::sync::atomic::memory_order_acq_rel)) return expected;
  return fn;
}

void push_fallback(void* object, Dtor dtor) {
  DtorList& list = DTORS_LIST;
  if (list.borrowed)
    stdio::abort_with_message(
        format_args<"fatal runtime error: the System allocator may not use TLS with destructors, aborting\n">());
  list.borrowed = true;
  guard::enable();
  if (list.len == list.capacity) {
    const usize grown = list.capacity == 0 ? 4 : list.capacity * 2;
    void* data = grown > static_cast<usize>(-1) / sizeof(Pair) ? nullptr : ::realloc(list.data, grown * sizeof(Pair));
    if (data == nullptr)
      stdio::abort_with_message(format_args<"fatal runtime error: Failed to grow TLS destructor list, aborting\n">());
    list.data = static_cast<Pair*>(data);
    list.capacity = grown;
  }
  list.data[list.len++] = Pair{object, dtor};
  list.borrowed = false;
}

} // namespace

void register_dtor(void* object, Dtor dtor) {
  if (!IN_KEY_DTOR) {
    if (const detail::ThreadAtexitFn fn = thread_atexit(); fn != nullptr) {
      fn(dtor, object, &__dso_handle);
      return;
    }
  }
  push_fallback(object, dtor);
}

namespace guard {
void enable() { DTORS.set(reinterpret_cast<void*>(1)); }
} // namespace guard

namespace detail {

ThreadAtexitFn replace_thread_atexit(ThreadAtexitFn fn) {
  (void)thread_atexit();
  return THREAD_ATEXIT.exchange(fn, core::sync::atomic::memory_order_acq_rel);
}

void run(void*) {
  // A panic anywhere in here, a destructor's included, must not unwind
  // into glibc's thread teardown.
  panic::abort_on_unwind([] {
    IN_KEY_DTOR = true;
    DtorList& list = DTORS_LIST;
    for (;;) {
      if (list.borrowed) core::cell::panic_already_borrowed(Location::caller());
      if (list.len == 0) break;
      const Pair pair = list.data[--list.len];
      // The cell is free while the destructor runs, so it may register
      // more; they run in this same loop.
      pair.dtor(pair.object);
    }
    ::free(list.data);
    list.data = nullptr;
    list.capacity = 0;
    vesk::std::thread::detail::release_current();
  });
}

} // namespace detail

} // namespace vesk::std::sys::thread_locals

// Native threads: a POSIX thread of glibc, created with the library's
// per-thread set-up in its start routine, joined or detached.
//
// `Thread::make(stack, init)` creates the thread. `stack` is the stack
// size asked for in bytes: raised to the platform's minimum for the
// attributes (glibc's __pthread_get_minstack, looked up once at run time,
// else 16384), and when the platform refuses it as EINVAL rounded up to a
// whole number of pages (saturating at the largest one) and tried once
// more. `init` passes to the new thread when creation succeeds and is
// released here when it fails. Errors: "invalid stack size"
// (InvalidInput) when the size is refused even rounded; the OS error of
// pthread_create (EAGAIN for too many threads or no memory for the stack).
// A failing pthread_attr_* set-up or tear-down call is a failed equality
// assertion (a panic).
//
// The new thread first installs `init.thread` as its current thread (with
// its kernel id and its name, given to the OS as its first 15 bytes, or
// "main" for the main thread's id), then frees `init`, sets up its
// stack-overflow detection, runs `init.main` once and tears that down
// again. Nothing of this may unwind: a panic that reaches the start routine
// ends the process with "panic in a function that cannot unwind". The
// thread's own fatal errors: "current thread handle already set during
// thread spawn", "thread OS id already set".
//
// A Thread owns the OS thread until `join` (which panics "failed to join
// thread: {}" with the OS error when pthread_join fails); destroying an
// unjoined one detaches it.
#pragma once

#include "alloc/src/boxed/box.h"
#include "alloc/src/boxed/box_fn_once.h"
#include "core/src/io/error/error.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"
#include "std/src/thread/thread.h"

#include <utility>

namespace vesk::std::sys::thread {

// Everything a new thread needs; made by the spawning thread.
struct ThreadInit {
  std::thread::Thread handle;
  alloc::boxed::BoxFnOnce<void()> main;
};

class [[gnu::visibility("default")]] Thread {
public:
  static core::io::Result<Thread> make(usize stack, alloc::boxed::Box<ThreadInit> init);

  Thread(Thread && other) noexcept : id_(other.id_), live_(::std::exchange(other.live_, false)) {}
  Thread& operator=(Thread&&) = delete;
  Thread(const Thread&) = delete;
  ~Thread();

  // Waits for the thread to end and releases it.
  void join()&&;

  // The pthread_t.
  unsigned long id() const { return id_; }

private:
  explicit Thread(unsigned long id) : id_(id), live_(true) {}

  unsigned long id_;
  bool live_;
};

namespace min_stack_size {
// 1 until looked up; then 0 (glibc has no __pthread_get_minstack) or its
// address. Relaxed: racing first lookups store the same value.
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<usize> DLSYM;
} // namespace min_stack_size

} // namespace vesk::std::sys::thread

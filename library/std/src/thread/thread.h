// Thread: a shared handle to a thread's identity (id, optional name, the
// kernel's id for it, its parker word).
//
// The handle is reference counted (atomically: handles cross threads); the
// block holding the counts and the fields comes from the system allocator
// (glibc's malloc), never from an allocator the program installs, since
// handles are made while a thread starts and ends. Copies are explicit
// (`clone()`); destroying the last handle frees the block and the name.
// A count that would overflow aborts.
//
// - `make(id, name)`: a new handle (`name` may be None).
// - `new_current(id)`: an unnamed handle whose kernel id is the calling
//   thread's; for the thread itself.
// - `name()`: the given name; else "main" for the thread recorded as the
//   main thread; else None.
// - `os_id()`: the kernel's thread id, once the thread has set it
//   (`new_current`, `set_current` or `set_os_id`, on the thread itself).
// - `into_raw`/`from_raw`: a handle as one pointer (the address of the
//   fields, 16 bytes into the block) and back; the pointer owns the
//   reference it was made from.
// - `park()`, `park_timeout(d)`: block the thread until a token from
//   `unpark` is there (consuming it), or at most `d`; only on the calling
//   thread's own handle. `unpark()`: from any thread; leaves one token
//   (park.h has the free functions and the rules).
// Debug: Thread { id: ThreadId(1), name: Some("main"), .. }.
//
// Fatal errors: "thread OS id already set" when the kernel id is stored
// twice.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"
#include "core/src/sync/atomic.h"
#include "core/src/time/duration.h"
#include "std/src/sync/once_lock.h"
#include "std/src/thread/id.h"
#include "std/src/thread/thread_name_string.h"

#include <cstddef>
#include <utility>

namespace vesk::std::thread {

namespace detail {

struct Inner {
  ThreadId id;
  Option<ThreadNameString> name;
  // The kernel id, written once by the thread itself.
  sync::OnceLock<u64> os_id;
  // The parker's futex word.
  core::sync::atomic::Atomic<i32> parker{0};
};

struct Block {
  core::sync::atomic::Atomic<usize> strong;
  core::sync::atomic::Atomic<usize> weak;
  Inner inner;
};
static_assert(offsetof(Block, inner) == 16, "a raw handle is 16 bytes into the block");

} // namespace detail

class [[gnu::visibility("default")]] Thread {
public:
  static Thread make(ThreadId id, Option<alloc::string::String> name, Location at = Location::caller());
  static Thread new_current(ThreadId id);

  Thread(Thread && other) noexcept : inner_(::std::exchange(other.inner_, nullptr)) {}
  Thread& operator=(Thread&& other) noexcept {
    if (this != &other) {
      release();
      inner_ = ::std::exchange(other.inner_, nullptr);
    }
    return *this;
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { release(); }

  Thread clone() const;

  ThreadId id() const { return inner_->id; }
  Option<Str> name() const;
  Option<u64> os_id() const { return inner_->os_id.get().cloned(); }
  // Records the kernel id, once; whether it was stored. For the thread
  // itself (the spawning code calls it through `set_current`).
  bool set_os_id(u64 os_id) const;
  // The parker's futex word, for the parking code.
  core::sync::atomic::Atomic<i32>& parker() const { return inner_->parker; }
  // Parking (park.cpp). `park` and `park_timeout` only on the calling
  // thread's own handle; `unpark` from anywhere.
  void park() const;
  void park_timeout(core::time::Duration timeout) const;
  void unpark() const;

  // The handle as one pointer, owning this handle's reference.
  void* into_raw()&& { return ::std::exchange(inner_, nullptr); }
  // Takes back a pointer from `into_raw`.
  static Thread from_raw(void* raw) { return Thread(static_cast<detail::Inner*>(raw)); }
  // A new reference to the handle behind a raw pointer, which keeps its own.
  static Thread clone_from_raw(void* raw);

  // Whether two handles are the same thread's one handle block.
  friend bool operator==(const Thread& a, const Thread& b) { return a.inner_ == b.inner_; }

private:
  explicit Thread(detail::Inner * inner) : inner_(inner) {}
  detail::Block* block() const {
    return reinterpret_cast<detail::Block*>(reinterpret_cast<unsigned char*>(inner_) - 16);
  }
  void release() {
    if (inner_ != nullptr && block()->strong.fetch_sub(1, core::sync::atomic::memory_order_acq_rel) == 1) destroy();
  }
  [[gnu::noinline]] void destroy();

  detail::Inner* inner_;
};

} // namespace vesk::std::thread

namespace vesk::core::fmt {
template <> struct Debug<std::thread::Thread> {
  [[gnu::visibility("default")]] static Result fmt(const std::thread::Thread& thread, Formatter& f);
};
} // namespace vesk::core::fmt

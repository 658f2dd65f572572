// ReentrantLock<T>: a lock that the thread holding it may take again.
//
//   static constinit ReentrantLock<RefCell<Log>> LOG;
//   auto outer = LOG.lock();
//   auto inner = LOG.lock();        // same thread: at once, no deadlock
//   inner->borrow_mut()->append(...);
//
// - `lock()`: waits until no other thread holds the lock; the calling
//   thread may already hold it, and then gets a further guard at once.
//   The lock is released for other threads when the last guard of the
//   owner is dropped. Panics "lock count overflow in reentrant mutex" at
//   the caller's line when the owner already holds it 4294967295 times.
// - `try_lock()`: the same without waiting: none while another thread
//   holds the lock, or when the count would overflow.
// - Guards give shared (const) access only, since the owner may hold
//   several at once: mutable state inside brings its own single-thread
//   cell (core/src/cell/ref_cell.h). A guard must be dropped on the thread
//   that made it.
//
// The owner is the thread's ThreadId number (thread ids start at 1, so 0
// means nobody), taken from the thread's id slot; an id is allocated on
// the thread's first lock when it has none, and no Thread handle is made.
// A ReentrantLock is constant-initialised and zero-filled apart from its
// value, needs no destruction beyond its value's, and never poisons. The
// uncontended paths are inline; waiting is the raw futex mutex's.
#pragma once

#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"
#include "std/src/sys/sync/mutex/futex.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace vesk::std::sync {

namespace detail {

// "lock count overflow in reentrant mutex", reported at `location`.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_lock_count_overflow(const Location& location);
// The calling thread's ThreadId number, allocating one when it has none.
[[gnu::visibility("default")]] u64 current_thread_id();

// The lock without its value: the owner, the exclusion and the count.
class ReentrantLockRaw {
public:
  constexpr ReentrantLockRaw() = default;
  ReentrantLockRaw(const ReentrantLockRaw&) = delete;
  ReentrantLockRaw& operator=(const ReentrantLockRaw&) = delete;

  void lock(const Location& at) {
    const u64 id = current_thread_id();
    // Only this thread can store its own id, so a relaxed load that sees
    // it is this thread's own earlier store.
    if (owner.load(core::sync::atomic::memory_order_relaxed) == id) {
      if (hold_count == MAX_HOLD_COUNT) [[unlikely]]
        panic_lock_count_overflow(at);
      ++hold_count;
      return;
    }
    mutex.lock();
    owner.store(id, core::sync::atomic::memory_order_relaxed);
    hold_count = 1;
  }

  bool try_lock() {
    const u64 id = current_thread_id();
    if (owner.load(core::sync::atomic::memory_order_relaxed) == id) {
      if (hold_count == MAX_HOLD_COUNT) return false;
      ++hold_count;
      return true;
    }
    if (!mutex.try_lock()) return false;
    owner.store(id, core::sync::atomic::memory_order_relaxed);
    hold_count = 1;
    return true;
  }

  // Releases one level; the owner only.
  void unlock() {
    if (--hold_count == 0) {
      owner.store(0, core::sync::atomic::memory_order_relaxed);
      mutex.unlock();
    }
  }

  static constexpr u32 MAX_HOLD_COUNT = 4294967295u;

  core::sync::atomic::Atomic<u64> owner{0};
  sys::sync::Mutex mutex;
  // Meaningful only to the owner.
  u32 hold_count = 0;
};

static_assert(offsetof(ReentrantLockRaw, hold_count) == 12 && sizeof(ReentrantLockRaw) == 16);

} // namespace detail

template <class T> class ReentrantLock;

template <class T> class [[nodiscard]] ReentrantLockGuard {
public:
  ReentrantLockGuard(ReentrantLockGuard&& other) noexcept : lock_(::std::exchange(other.lock_, nullptr)) {}
  ReentrantLockGuard(const ReentrantLockGuard&) = delete;
  ReentrantLockGuard& operator=(const ReentrantLockGuard&) = delete;
  ReentrantLockGuard& operator=(ReentrantLockGuard&&) = delete;
  ~ReentrantLockGuard() {
    if (lock_ != nullptr) lock_->raw_.unlock();
  }

  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

private:
  friend class ReentrantLock<T>;
  explicit ReentrantLockGuard(ReentrantLock<T>* lock) : lock_(lock) {}
  ReentrantLock<T>* lock_;
};

template <class T> class ReentrantLock {
public:
  constexpr ReentrantLock() requires ::std::is_default_constructible_v<T> : data_() {}
  template <class... Args>
  requires(sizeof...(Args) > 0 &&
           ::std::is_constructible_v<T, Args&&...>) constexpr explicit ReentrantLock(Args&&... args)
      : data_(::std::forward<Args>(args)...) {}
  ReentrantLock(const ReentrantLock&) = delete;
  ReentrantLock& operator=(const ReentrantLock&) = delete;

  ReentrantLockGuard<T> lock(Location at = Location::caller()) {
    raw_.lock(at);
    return ReentrantLockGuard<T>(this);
  }
  Option<ReentrantLockGuard<T>> try_lock() {
    if (!raw_.try_lock()) return None;
    return ReentrantLockGuard<T>(this);
  }
  // The value without locking, given exclusive access to the lock itself.
  T& get_mut() { return data_; }

private:
  friend class ReentrantLockGuard<T>;
  detail::ReentrantLockRaw raw_;
  T data_;
};

} // namespace vesk::std::sync

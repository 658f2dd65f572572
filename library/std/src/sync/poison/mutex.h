// Mutex<T>: a value protected by a mutual-exclusion lock that remembers
// panics (the default mutex of `vesk::std::sync`).
//
//   vesk::std::sync::Mutex<Vec<u32>> queue;
//   auto guard = queue.lock().unwrap();   // or take the guard out of the error
//   guard->push(7);
//
// - `lock()`: waits for the lock; the guard, or, when a thread panicked
//   while holding it earlier, a PoisonError that still carries the guard.
// - `try_lock()`: never waits; fails with WouldBlock while the lock is
//   held, else behaves like `lock`.
// - The guard is move-only and gives `*` and `->` access to the value; its
//   destructor releases the lock, first poisoning it if the thread began
//   panicking while holding it. A moved-from guard holds nothing.
// - `is_poisoned()`, `clear_poison()`: query and reset the flag.
// - `get_mut()`: the value without locking, given exclusive access to the
//   Mutex itself.
//
// Mutex<void> protects nothing but the critical section. The value lives in
// place: nothing allocates, and a Mutex whose value is constant-initialised
// is constant-initialised too. The uncontended lock and unlock are one
// atomic instruction each at the call site (plus the panic count's relaxed
// load). The lock is not reentrant.
#pragma once

#include "core/src/result/result.h"
#include "std/src/sync/poison/poison.h"
#include "std/src/sys/sync/mutex/futex.h"

#include <type_traits>
#include <utility>

namespace vesk::std::sync::poison {

template <class T> class Mutex;
template <class T> class MutexGuard;
class Condvar;

namespace detail {
struct Empty {};
template <class T> using Stored = ::std::conditional_t<::std::is_void_v<T>, Empty, T>;
} // namespace detail

template <class T> class [[nodiscard]] MutexGuard {
public:
  MutexGuard(MutexGuard&& other) noexcept : lock_(::std::exchange(other.lock_, nullptr)), poison_(other.poison_) {}
  MutexGuard& operator=(MutexGuard&& other) noexcept {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
      poison_ = other.poison_;
    }
    return *this;
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  ~MutexGuard() { release(); }

  template <class U = T>
  requires(!::std::is_void_v<U>) U& operator*() const { return lock_->value_; }
  template <class U = T>
  requires(!::std::is_void_v<U>) U* operator->() const { return &lock_->value_; }

private:
  friend class Mutex<T>;
  friend class Condvar;

  MutexGuard(Mutex<T>* lock, Guard poison) : lock_(lock), poison_(poison) {}

  void release() {
    if (lock_ == nullptr) return;
    lock_->poison_.done(poison_);
    lock_->inner_.unlock();
    lock_ = nullptr;
  }

  Mutex<T>* lock_;
  Guard poison_;
};

template <class T> class Mutex {
public:
  constexpr Mutex() requires ::std::is_default_constructible_v<detail::Stored<T>> : value_() {}
  template <class... Args>
  requires(sizeof...(Args) > 0 &&
           ::std::is_constructible_v<detail::Stored<T>, Args&&...>) constexpr explicit Mutex(Args&&... args)
      : value_(::std::forward<Args>(args)...) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  LockResult<MutexGuard<T>> lock() {
    inner_.lock();
    return guard();
  }

  TryLockResult<MutexGuard<T>> try_lock() {
    if (!inner_.try_lock()) return Err(TryLockError<MutexGuard<T>>::would_block());
    MutexGuard<T> taken(this, poison_.guard());
    if (poison_.get()) [[unlikely]]
      return Err(TryLockError<MutexGuard<T>>::poisoned(PoisonError<MutexGuard<T>>(::std::move(taken))));
    return Ok(::std::move(taken));
  }

  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() { poison_.clear(); }

  template <class U = T>
  requires(!::std::is_void_v<U>) U& get_mut() { return value_; }

private:
  friend class MutexGuard<T>;
  friend class Condvar;

  LockResult<MutexGuard<T>> guard() {
    MutexGuard<T> taken(this, poison_.guard());
    if (poison_.get()) [[unlikely]]
      return Err(PoisonError<MutexGuard<T>>(::std::move(taken)));
    return Ok(::std::move(taken));
  }

  sys::sync::Mutex inner_;
  Flag poison_;
  [[no_unique_address]] detail::Stored<T> value_;
};

} // namespace vesk::std::sync::poison

// nonpoison::Mutex<T>: a value protected by a mutual-exclusion lock that
// does not track panics. A thread that panics while holding it simply
// releases it; the next holder sees the value as it was left.
//
// - `lock()` waits and returns the guard itself.
// - `try_lock()` never waits; the unit error WouldBlock while it is held.
//   WouldBlock's Display is "try_lock failed because the operation would
//   block", its Debug "WouldBlock".
// - The guard is move-only, gives `*` and `->` access and unlocks when
//   destroyed; a moved-from guard holds nothing.
// - `get_mut()`: the value without locking, given exclusive access.
//
// Mutex<void> protects nothing. The value lives in place; nothing
// allocates. The uncontended lock and unlock are one atomic instruction
// each at the call site. The lock is not reentrant.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/result/result.h"
#include "std/src/sys/sync/mutex/futex.h"

#include <type_traits>
#include <utility>

namespace vesk::std::sync::nonpoison {

// A non-blocking attempt found the lock held.
struct WouldBlock {};

template <class T> class Mutex;
class Condvar;

namespace detail {
struct Empty {};
template <class T> using Stored = ::std::conditional_t<::std::is_void_v<T>, Empty, T>;
} // namespace detail

template <class T> class [[nodiscard]] MutexGuard {
public:
  MutexGuard(MutexGuard&& other) noexcept : lock_(::std::exchange(other.lock_, nullptr)) {}
  MutexGuard& operator=(MutexGuard&& other) noexcept {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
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
  explicit MutexGuard(Mutex<T>* lock) : lock_(lock) {}
  void release() {
    if (lock_ == nullptr) return;
    lock_->inner_.unlock();
    lock_ = nullptr;
  }
  Mutex<T>* lock_;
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

  MutexGuard<T> lock() {
    inner_.lock();
    return MutexGuard<T>(this);
  }

  Result<MutexGuard<T>, WouldBlock> try_lock() {
    if (!inner_.try_lock()) return Err(WouldBlock{});
    return Ok(MutexGuard<T>(this));
  }

  template <class U = T>
  requires(!::std::is_void_v<U>) U& get_mut() { return value_; }

private:
  friend class MutexGuard<T>;
  friend class Condvar;
  sys::sync::Mutex inner_;
  [[no_unique_address]] detail::Stored<T> value_;
};

} // namespace vesk::std::sync::nonpoison

namespace vesk::core::fmt {
template <> struct Display<std::sync::nonpoison::WouldBlock> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::nonpoison::WouldBlock&, Formatter& f);
};
template <> struct Debug<std::sync::nonpoison::WouldBlock> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::nonpoison::WouldBlock&, Formatter& f);
};
} // namespace vesk::core::fmt

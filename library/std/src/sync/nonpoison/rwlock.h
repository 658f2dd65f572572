// nonpoison::RwLock<T>: a value shared by many readers or held by one
// writer, with no panic tracking. The same lock as the poisoning RwLock
// (writers preferred, at most 1,073,741,822 readers at once, neither mode
// reentrant); `read()`/`write()` return their guards directly and
// `try_read()`/`try_write()` fail with WouldBlock.
//
// RwLock<void> protects nothing. Nothing allocates; the uncontended paths
// are one atomic instruction each at the call site.
#pragma once

#include "core/src/result/result.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/sys/sync/rwlock/futex.h"

#include <type_traits>
#include <utility>

namespace vesk::std::sync::nonpoison {

// Each acquisition takes the raw `inner_` lock first and only then builds a guard that points back
// at the RwLock. The guard reaches `value_` through that pointer, and its destructor gives the raw
// lock up. A non-null `lock_` thus stands for one hold still to be released; moving a guard passes
// that duty on by nulling the source. The RwLock must outlive its guards.
template <class T> class RwLock;

template <class T> class [[nodiscard]] RwLockReadGuard {
public:
  RwLockReadGuard(RwLockReadGuard&& other) noexcept : lock_(::std::exchange(other.lock_, nullptr)) {}
  RwLockReadGuard& operator=(RwLockReadGuard&& other) noexcept {
    // Without this test, self-assignment would unlock and leave the guard empty. Otherwise the
    // hold this guard already has is given up before the new one is adopted.
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
    }
    return *this;
  }
  RwLockReadGuard(const RwLockReadGuard&) = delete;
  RwLockReadGuard& operator=(const RwLockReadGuard&) = delete;
  ~RwLockReadGuard() { release(); }

  template <class U = T>
  requires(!::std::is_void_v<U>) const U& operator*() const { return lock_->value_; }
  template <class U = T>
  requires(!::std::is_void_v<U>) const U* operator->() const { return &lock_->value_; }

private:
  friend class RwLock<T>;
  explicit RwLockReadGuard(const RwLock<T>* lock) : lock_(lock) {}
  void release() {
    // Null after a move, so the destructor of a moved-from guard unlocks nothing.
    if (lock_ == nullptr) return;
    lock_->inner_.read_unlock();
    lock_ = nullptr;
  }
  const RwLock<T>* lock_;
};

template <class T> class [[nodiscard]] RwLockWriteGuard {
public:
  RwLockWriteGuard(RwLockWriteGuard&& other) noexcept : lock_(::std::exchange(other.lock_, nullptr)) {}
  RwLockWriteGuard& operator=(RwLockWriteGuard&& other) noexcept {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
    }
    return *this;
  }
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  RwLockWriteGuard& operator=(const RwLockWriteGuard&) = delete;
  ~RwLockWriteGuard() { release(); }

  // A const write guard still gives mutable access. Dereferencing a moved-from guard would go
  // through a null `lock_`.
  template <class U = T>
  requires(!::std::is_void_v<U>) U& operator*() const { return lock_->value_; }
  template <class U = T>
  requires(!::std::is_void_v<U>) U* operator->() const { return &lock_->value_; }

private:
  friend class RwLock<T>;
  explicit RwLockWriteGuard(RwLock<T>* lock) : lock_(lock) {}
  void release() {
    if (lock_ == nullptr) return;
    lock_->inner_.write_unlock();
    lock_ = nullptr;
  }
  RwLock<T>* lock_;
};

template <class T> class RwLock {
public:
  constexpr RwLock() requires ::std::is_default_constructible_v<detail::Stored<T>> : value_() {}
  // An empty argument list is left to the default constructor.
  template <class... Args>
  requires(sizeof...(Args) > 0 &&
           ::std::is_constructible_v<detail::Stored<T>, Args&&...>) constexpr explicit RwLock(Args&&... args)
      : value_(::std::forward<Args>(args)...) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  RwLockReadGuard<T> read() const {
    inner_.read();
    return RwLockReadGuard<T>(this);
  }
  Result<RwLockReadGuard<T>, WouldBlock> try_read() const {
    // Must return before a guard exists: its destructor would release a hold that was never taken.
    if (!inner_.try_read()) return Err(WouldBlock{});
    return Ok(RwLockReadGuard<T>(this));
  }
  RwLockWriteGuard<T> write() {
    inner_.write();
    return RwLockWriteGuard<T>(this);
  }
  Result<RwLockWriteGuard<T>, WouldBlock> try_write() {
    if (!inner_.try_write()) return Err(WouldBlock{});
    return Ok(RwLockWriteGuard<T>(this));
  }

  // Takes no lock, so the caller must make sure that no guard is alive and no other thread uses
  // the RwLock.
  template <class U = T>
  requires(!::std::is_void_v<U>) U& get_mut() { return value_; }

private:
  friend class RwLockReadGuard<T>;
  friend class RwLockWriteGuard<T>;
  // Mutable because the const `read()` and `try_read()` change the lock word.
  mutable sys::sync::RwLock inner_;
  [[no_unique_address]] detail::Stored<T> value_;
};

} // namespace vesk::std::sync::nonpoison

// RwLock<T>: a value shared by many readers or held by one writer, with a
// lock that remembers panics (the default reader-writer lock of
// `vesk::std::sync`).
//
//   vesk::std::sync::RwLock<Table> table;
//   { auto reader = table.read().unwrap(); use(reader->find(key)); }
//   { auto writer = table.write().unwrap(); writer->insert(key, value); }
//
// - `read()`: shared access; waits while a writer holds the lock or waits
//   for it (writers are preferred). The read guard gives const access.
// - `write()`: exclusive access; waits for every holder to leave.
// - `try_read()`, `try_write()`: never wait; WouldBlock when the lock
//   cannot be taken at once.
// - Poisoning: a write guard dropped by a thread that began panicking while
//   holding it poisons the lock; read guards never poison. Every
//   acquisition, read or write, reports the flag: the guard comes inside a
//   PoisonError when it is set. `is_poisoned()`, `clear_poison()`.
// - More than 1,073,741,822 simultaneous readers: the next reader that
//   would have to wait panics "too many active read locks on RwLock".
//
// RwLock<void> protects nothing. The value lives in place; nothing
// allocates. Uncontended locking and unlocking in both modes are one atomic
// instruction each at the call site. Neither mode is reentrant: a thread
// that reads twice can sleep for ever behind a queued writer.
#pragma once

#include "core/src/result/result.h"
#include "std/src/sync/poison/mutex.h"
#include "std/src/sync/poison/poison.h"
#include "std/src/sys/sync/rwlock/futex.h"

#include <type_traits>
#include <utility>

namespace vesk::std::sync::poison {

template <class T> class RwLock;

template <class T> class [[nodiscard]] RwLockReadGuard {
public:
  RwLockReadGuard(RwLockReadGuard&& other) noexcept : lock_(::std::exchange(other.lock_, nullptr)) {}
  RwLockReadGuard& operator=(RwLockReadGuard&& other) noexcept {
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
    if (lock_ == nullptr) return;
    lock_->inner_.read_unlock();
    lock_ = nullptr;
  }
  const RwLock<T>* lock_;
};

template <class T> class [[nodiscard]] RwLockWriteGuard {
public:
  RwLockWriteGuard(RwLockWriteGuard&& other) noexcept
      : lock_(::std::exchange(other.lock_, nullptr)), poison_(other.poison_) {}
  RwLockWriteGuard& operator=(RwLockWriteGuard&& other) noexcept {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
      poison_ = other.poison_;
    }
    return *this;
  }
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  RwLockWriteGuard& operator=(const RwLockWriteGuard&) = delete;
  ~RwLockWriteGuard() { release(); }

  template <class U = T>
  requires(!::std::is_void_v<U>) U& operator*() const { return lock_->value_; }
  template <class U = T>
  requires(!::std::is_void_v<U>) U* operator->() const { return &lock_->value_; }

private:
  friend class RwLock<T>;
  RwLockWriteGuard(RwLock<T>* lock, Guard poison) : lock_(lock), poison_(poison) {}
  void release() {
    if (lock_ == nullptr) return;
    lock_->poison_.done(poison_);
    lock_->inner_.write_unlock();
    lock_ = nullptr;
  }
  RwLock<T>* lock_;
  Guard poison_;
};

template <class T> class RwLock {
public:
  constexpr RwLock() requires ::std::is_default_constructible_v<detail::Stored<T>> : value_() {}
  template <class... Args>
  requires(sizeof...(Args) > 0 &&
           ::std::is_constructible_v<detail::Stored<T>, Args&&...>) constexpr explicit RwLock(Args&&... args)
      : value_(::std::forward<Args>(args)...) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  LockResult<RwLockReadGuard<T>> read() const {
    inner_.read();
    return read_guard();
  }

  TryLockResult<RwLockReadGuard<T>> try_read() const {
    if (!inner_.try_read()) return Err(TryLockError<RwLockReadGuard<T>>::would_block());
    auto result = read_guard();
    if (result.is_err()) [[unlikely]]
      return Err(TryLockError<RwLockReadGuard<T>>::poisoned(result.release_error()));
    return Ok(result.release_value());
  }

  LockResult<RwLockWriteGuard<T>> write() {
    inner_.write();
    return write_guard();
  }

  TryLockResult<RwLockWriteGuard<T>> try_write() {
    if (!inner_.try_write()) return Err(TryLockError<RwLockWriteGuard<T>>::would_block());
    auto result = write_guard();
    if (result.is_err()) [[unlikely]]
      return Err(TryLockError<RwLockWriteGuard<T>>::poisoned(result.release_error()));
    return Ok(result.release_value());
  }

  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() { poison_.clear(); }

  template <class U = T>
  requires(!::std::is_void_v<U>) U& get_mut() { return value_; }

private:
  friend class RwLockReadGuard<T>;
  friend class RwLockWriteGuard<T>;

  LockResult<RwLockReadGuard<T>> read_guard() const {
    RwLockReadGuard<T> taken(this);
    if (poison_.get()) [[unlikely]]
      return Err(PoisonError<RwLockReadGuard<T>>(::std::move(taken)));
    return Ok(::std::move(taken));
  }

  LockResult<RwLockWriteGuard<T>> write_guard() {
    RwLockWriteGuard<T> taken(this, poison_.guard());
    if (poison_.get()) [[unlikely]]
      return Err(PoisonError<RwLockWriteGuard<T>>(::std::move(taken)));
    return Ok(::std::move(taken));
  }

  // Readers lock through a const RwLock: the lock word changes, the
  // protected value does not.
  mutable sys::sync::RwLock inner_;
  Flag poison_;
  [[no_unique_address]] detail::Stored<T> value_;
};

} // namespace vesk::std::sync::poison

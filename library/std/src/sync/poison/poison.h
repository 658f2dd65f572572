// Poisoning: a lock remembers that a thread panicked while holding it, and
// reports that to later holders without stopping them.
//
// - `Flag` is the lock's one-byte poison flag. On acquisition the guard
//   records whether the thread was already panicking (`Flag::guard`); when
//   the guard is dropped, a thread that was not panicking then but is now
//   (it is unwinding through the critical section) sets the flag
//   (`Flag::done`). Once set the flag stays set until `clear`.
// - `PoisonError<G>` carries the guard `G` of a poisoned lock: the caller
//   may take it out (`into_inner`) and carry on. Display "poisoned lock:
//   another task failed inside"; Debug "PoisonError { .. }".
// - `TryLockError<G>` is the failure of a non-blocking attempt: the lock is
//   held (`WouldBlock`), or it was taken but is poisoned (the PoisonError).
//   Display "try_lock failed because the operation would block" for the
//   first, the poison text for the second; Debug "WouldBlock" or
//   "Poisoned(..)".
// - `LockResult<G>` = Result<G, PoisonError<G>>; `TryLockResult<G>` =
//   Result<G, TryLockError<G>>.
//
// Nothing here allocates. The panicking test is the panic count's inline
// check: one relaxed load while no thread of the process panics.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "std/src/panicking/panic_count.h"

#include "core/src/sync/atomic.h"
#include <utility>

namespace vesk::std::sync::poison {

// What a guard remembers from its acquisition.
struct Guard {
  bool panicking;
};

template <class G> class PoisonError {
public:
  explicit PoisonError(G guard) : guard_(::std::move(guard)) {}

  G into_inner() { return ::std::move(guard_); }
  G& get_mut() { return guard_; }
  const G& get_ref() const { return guard_; }

private:
  G guard_;
};

template <class G> class TryLockError {
public:
  static TryLockError would_block() { return TryLockError(); }
  static TryLockError poisoned(PoisonError<G> error) { return TryLockError(::std::move(error)); }

  bool is_would_block() const { return poisoned_.is_none(); }
  bool is_poisoned() const { return poisoned_.is_some(); }
  // The poison error; only when `is_poisoned()`.
  PoisonError<G>& poison_error() { return *poisoned_; }
  PoisonError<G> into_poison_error() { return ::std::move(*poisoned_); }

private:
  TryLockError() = default;
  explicit TryLockError(PoisonError<G> error) : poisoned_(::std::move(error)) {}
  Option<PoisonError<G>> poisoned_;
};

template <class G> using LockResult = Result<G, PoisonError<G>>;
template <class G> using TryLockResult = Result<G, TryLockError<G>>;

class Flag {
public:
  constexpr Flag() = default;

  bool get() const { return failed_.load(::vesk::core::sync::atomic::memory_order_relaxed); }
  void clear() { failed_.store(false, ::vesk::core::sync::atomic::memory_order_relaxed); }

  // The acquisition record for a lock just taken.
  Guard guard() const { return Guard{panicking::thread_is_panicking()}; }

  // The guard is being dropped, before the unlock: a panic that started in
  // the critical section poisons the lock.
  void done(const Guard& guard) {
    if (!guard.panicking && panicking::thread_is_panicking()) [[unlikely]]
      failed_.store(true, ::vesk::core::sync::atomic::memory_order_relaxed);
  }

private:
  ::vesk::core::sync::atomic::Atomic<bool> failed_{false};
};

namespace detail {
[[gnu::visibility("default")]] core::fmt::Result write_poisoned(core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::fmt::Result debug_poison_error(core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::fmt::Result write_would_block(core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::fmt::Result debug_try_lock_error(bool would_block, core::fmt::Formatter& f);
} // namespace detail

} // namespace vesk::std::sync::poison

namespace vesk::core::fmt {
template <class G> struct Display<std::sync::poison::PoisonError<G>> {
  static Result fmt(const std::sync::poison::PoisonError<G>&, Formatter& f) {
    return std::sync::poison::detail::write_poisoned(f);
  }
};
template <class G> struct Debug<std::sync::poison::PoisonError<G>> {
  static Result fmt(const std::sync::poison::PoisonError<G>&, Formatter& f) {
    return std::sync::poison::detail::debug_poison_error(f);
  }
};
template <class G> struct Display<std::sync::poison::TryLockError<G>> {
  static Result fmt(const std::sync::poison::TryLockError<G>& error, Formatter& f) {
    return error.is_would_block() ? std::sync::poison::detail::write_would_block(f)
                                  : std::sync::poison::detail::write_poisoned(f);
  }
};
template <class G> struct Debug<std::sync::poison::TryLockError<G>> {
  static Result fmt(const std::sync::poison::TryLockError<G>& error, Formatter& f) {
    return std::sync::poison::detail::debug_try_lock_error(error.is_would_block(), f);
  }
};
} // namespace vesk::core::fmt

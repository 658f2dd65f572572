// Scoped threads: threads that may borrow the caller's locals, because the
// scope does not return before every one of them has ended.
//
//   int counts[4] = {};
//   vesk::thread::scope([&](Scope& s) {
//     for (int& c : counts) s.spawn([&c] { c = work(); });
//   });                                   // all four have ended here
//
// `scope(f)` calls f with a Scope, through which f spawns threads
// (`Scope::spawn`, or `Builder::spawn_scoped`); each returns a
// ScopedJoinHandle that f may join. After f returns, or panics, the scope
// parks until every thread spawned in it has ended and its result has been
// dropped. Then: when f panicked, its panic goes on; else when a thread
// panicked and nobody joined it, the scope panics "a scoped thread
// panicked"; else it returns f's result. A thread joined by f reports its
// panic through `join` instead, and does not make the scope panic.
//
// `Scope::spawn` panics "failed to spawn thread: " with the OS error when
// no thread can be made (so the scope's own count stays right) and "too
// many running threads in thread scope" should the count overflow. The
// scope's record is shared (reference counted) with its threads. Debug:
// Scope { num_running_threads: 0, a_thread_panicked: false, main_thread:
// Thread { .. }, .. }.
#pragma once

#include "core/src/fmt/formatter.h"
#include "std/src/panicking/panicking.h"
#include "std/src/thread/current.h"
#include "std/src/thread/join_handle.h"
#include "std/src/thread/park.h"

#include <type_traits>
#include <utility>

namespace vesk::std::thread {

class Scope {
public:
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  template <class F, class T = ::std::invoke_result_t<::std::decay_t<F>&>>
  ScopedJoinHandle<T> spawn(F&& f, Location at = Location::caller()) {
    return ScopedJoinHandle<T>(detail::spawn_unchecked(None, None, ::std::forward<F>(f),
                                                       Option<alloc::sync::Arc<ScopeData>>(data_.clone()), at)
                                   .expect("failed to spawn thread", at));
  }

  // For `scope` and the builder: a scope over `data`, and its record.
  explicit Scope(alloc::sync::Arc<ScopeData> data) : data_(::std::move(data)) {}
  const ScopeData& data() const { return *data_; }
  const alloc::sync::Arc<ScopeData>& shared_data() const { return data_; }

private:
  alloc::sync::Arc<ScopeData> data_;
};

namespace detail {
// "a scoped thread panicked"
[[noreturn, gnu::cold, gnu::visibility("default")]] void scoped_thread_panicked(const Location& at);
} // namespace detail

template <class F> auto scope(F&& f, Location at = Location::caller()) {
  using R = ::std::invoke_result_t<F&, Scope&>;
  Scope s(alloc::sync::Arc<ScopeData>::make(current(at)));
  auto result = panic::catch_unwind([&]() -> R { return f(s); });
  // Every thread of the scope holds the record until its result is gone;
  // the last one unparks this thread.
  while (s.data().num_running_threads.load(core::sync::atomic::memory_order_acquire) != 0) park();
  if (result.is_err()) panicking::resume_unwind(result.release_error());
  if (s.data().a_thread_panicked.load(core::sync::atomic::memory_order_relaxed)) detail::scoped_thread_panicked(at);
  if constexpr (!::std::is_void_v<R>) return result.release_value();
}

} // namespace vesk::std::thread

namespace vesk::core::fmt {
template <> struct Debug<std::thread::Scope> {
  [[gnu::visibility("default")]] static Result fmt(const std::thread::Scope& scope, Formatter& f);
};
} // namespace vesk::core::fmt

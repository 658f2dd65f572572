// Once: runs a piece of code exactly once per object, however many threads
// ask at the same time, and makes every caller wait until that run has
// finished.
//
//   static constinit vesk::std::sync::Once INIT;
//   INIT.call_once([] { set_up(); });
//
// Every operation that may panic reports the caller's line; it is captured
// as a CallSite (core/src/panic/call_site.h), which costs the fast path
// nothing.
//
// - `call_once(f)`: runs `f()` unless the Once has completed; concurrent
//   callers sleep until the running one ends. A panic in `f` poisons the
//   Once and continues to the caller; `call_once` on a poisoned Once panics
//   "Once instance has previously been poisoned" at the caller's location.
// - `call_once_force(f)`: the same, but a poisoned Once runs `f` again;
//   `f(const OnceState&)` learns whether an earlier attempt failed.
// - `is_completed()`: true once an initialiser has returned normally.
// - `wait()` / `wait_force()`: sleep until the Once completes; `wait` panics
//   like `call_once` on a poisoned Once, `wait_force` keeps sleeping until
//   some forcing caller completes it.
//
// A Once is constant-initialised (constexpr constructor), never moves, and
// needs no destruction. The completed test is one load expanded at the call
// site; the slow path is one out-of-line function shared by every Once,
// reached through a function pointer, so each call site adds only a small
// adapter. Nothing allocates. Calling a Once from its own initialiser sleeps
// for ever (not detected). Debug: "Once { .. }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/panic/call_site.h"
#include "core/src/panic/location.h"
#include "std/src/sync/once_state.h"
#include "std/src/sys/sync/once/futex.h"

#include <type_traits>

namespace vesk::std::sync {

using core::panic::CallSite;

template <class T> class OnceLock;
template <class T, class F> class LazyLock;
namespace detail {
template <class T, bool Trivial> struct OnceLockStorage;
template <class T, class F, bool Trivial> struct LazyLockStorage;
} // namespace detail

class Once {
public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  template <class F> void call_once(F&& f, CallSite at = CallSite::caller()) {
    if (inner_.is_completed()) [[likely]]
      return;
    using Callable = ::std::remove_reference_t<F>;
    inner_.call(false, {[](void* data, OnceState&) { (*static_cast<Callable*>(data))(); }, erase(f)}, at);
  }

  template <class F> void call_once_force(F&& f, CallSite at = CallSite::caller()) {
    if (inner_.is_completed()) [[likely]]
      return;
    using Callable = ::std::remove_reference_t<F>;
    inner_.call(
        true,
        {[](void* data, OnceState& state) { (*static_cast<Callable*>(data))(static_cast<const OnceState&>(state)); },
         erase(f)},
        at);
  }

  bool is_completed() const { return inner_.is_completed(); }

  void wait(CallSite at = CallSite::caller()) {
    if (!inner_.is_completed()) inner_.wait(false, at);
  }
  void wait_force(CallSite at = CallSite::caller()) {
    if (!inner_.is_completed()) inner_.wait(true, at);
  }

private:
  template <class T> friend class OnceLock;
  template <class T, class F> friend class LazyLock;
  template <class T, bool Trivial> friend struct detail::OnceLockStorage;
  template <class T, class F, bool Trivial> friend struct detail::LazyLockStorage;

  template <class F> static void* erase(F& callable) {
    return const_cast<void*>(static_cast<const volatile void*>(__builtin_addressof(callable)));
  }

  // The forcing call with the mutable state, for the lock types built here.
  template <class F> void call_force_with_state(F& f, CallSite at) {
    inner_.call(true, {[](void* data, OnceState& state) { (*static_cast<F*>(data))(state); }, erase(f)}, at);
  }

  sys::sync::Once inner_;
};

} // namespace vesk::std::sync

namespace vesk::core::fmt {
template <> struct Debug<std::sync::Once> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::Once& once, Formatter& f);
};
} // namespace vesk::core::fmt

// OnceLock<T>: a value written once, then read from any thread.
//
//   static constinit vesk::std::sync::OnceLock<Config> CONFIG;
//   const Config& config = CONFIG.get_or_init([] { return load_config(); });
//
// - `get()`: the value, or none before one is stored.
// - `get_or_init(f)`: the value, running `f()` to make it if none is stored.
//   Concurrent callers wait for the running initialiser instead of running
//   their own. A panic in `f` leaves the lock empty and continues to the
//   caller; the next caller simply runs its own initialiser (the lock never
//   stays poisoned).
// - `get_or_try_init(f)`: `f()` returns Result<T, E>; an error goes to the
//   caller that ran `f` and leaves the lock empty. The value comes back as a
//   pointer, never null, because a Result holds no reference.
// - `set(value)`: stores `value` unless the lock is full, in which case it
//   is handed back as the error.
// - `try_insert(value)`: the stored value (a pointer, never null); when the
//   lock was already full, the error holds that pointer and `value`,
//   untouched.
// - `wait()`: sleeps until a value is stored, then returns it.
//
// A OnceLock is constant-initialised, never moves, and holds its value in
// place (no allocation). Its destructor destroys the value if one is
// stored; it is trivial when T's is. The stored value is shared by all
// threads: T must be safe to read from several at once. The completed test
// is one load at the call site; the initialisers are out of line and reach
// the one shared slow path of Once.
#pragma once

#include "core/src/option/option.h"
#include "core/src/panic/call_site.h"
#include "core/src/result/result.h"
#include "std/src/sync/once.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::std::sync {

namespace detail {

struct Empty {};

// The value in place, destroyed only when the Once completed. Trivially
// destructible when T is, so a static of it registers no destructor.
template <class T, bool Trivial = ::std::is_trivially_destructible_v<T>> struct OnceLockStorage {
  // A constant initialiser must leave the union with an active member, so
  // the empty one is active until a value is stored.
  constexpr OnceLockStorage() : empty() {}
  Once once;
  union {
    Empty empty;
    T value;
  };
};

template <class T> struct OnceLockStorage<T, false> {
  constexpr OnceLockStorage() : empty() {}
  OnceLockStorage(const OnceLockStorage&) = delete;
  OnceLockStorage& operator=(const OnceLockStorage&) = delete;
  ~OnceLockStorage() {
    if (once.inner_.state() == sys::sync::ExclusiveState::Complete) value.~T();
  }
  Once once;
  union {
    Empty empty;
    T value;
  };
};

} // namespace detail

template <class T> class OnceLock : private detail::OnceLockStorage<T> {
  using Storage = detail::OnceLockStorage<T>;
  using Storage::once;
  using Storage::value;

public:
  static_assert(!::std::is_reference_v<T> && !::std::is_void_v<T>, "OnceLock holds an object");

  constexpr OnceLock() = default;
  OnceLock(const OnceLock&) = delete;
  OnceLock& operator=(const OnceLock&) = delete;

  Option<T&> get() {
    if (once.is_completed()) return value;
    return None;
  }
  Option<const T&> get() const {
    if (once.is_completed()) return value;
    return None;
  }

  template <class F> T& get_or_init(F&& f, CallSite at = CallSite::caller()) {
    if (!once.is_completed()) [[unlikely]]
      initialize(f, at);
    return value;
  }

  template <class F, class R = ::std::invoke_result_t<F&>>
  auto get_or_try_init(F&& f, CallSite at = CallSite::caller())
      -> Result<T*, ::std::remove_cvref_t<decltype(::std::declval<R&>().error())>> {
    if (once.is_completed()) [[likely]]
      return Ok(&value);
    return try_initialize(f, at);
  }

  Result<void, T> set(T offered, CallSite at = CallSite::caller()) {
    auto result = try_insert(::std::move(offered), at);
    if (result.is_ok()) return Ok();
    return Err(::std::move(result.error().second));
  }

  Result<T*, ::std::pair<T*, T>> try_insert(T offered, CallSite at = CallSite::caller()) {
    bool taken = false;
    T& stored = get_or_init(
        [&]() -> T {
          taken = true;
          return ::std::move(offered);
        },
        at);
    if (!taken) return Err(::std::pair<T*, T>(&stored, ::std::move(offered)));
    return Ok(&stored);
  }

  T& wait(CallSite at = CallSite::caller()) {
    once.wait_force(at);
    return value;
  }

  bool is_initialized() const { return once.is_completed(); }

private:
  template <class F> [[gnu::noinline]] void initialize(F& f, CallSite at) {
    auto init = [&](OnceState&) { ::new (static_cast<void*>(&value)) T(f()); };
    once.call_force_with_state(init, at);
  }

  template <class F> [[gnu::noinline]] auto try_initialize(F& f, CallSite at) {
    using E = ::std::remove_cvref_t<decltype(f().error())>;
    Option<E> failure;
    auto init = [&](OnceState& state) {
      auto result = f();
      if (result.is_ok()) {
        ::new (static_cast<void*>(&value)) T(result.release_value());
      } else {
        failure.emplace(result.release_error());
        // Back to poisoned, so the next caller runs its own initialiser.
        state.poison();
      }
    };
    once.call_force_with_state(init, at);
    if (failure.is_some()) return Result<T*, E>(Err(::std::move(*failure)));
    return Result<T*, E>(Ok(&value));
  }
};

} // namespace vesk::std::sync

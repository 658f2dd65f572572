// LazyLock<T, F>: a value computed on first use, from any thread, by the
// initialiser it was built with.
//
//   static constinit vesk::std::sync::LazyLock<Table> TABLE([] { return build_table(); });
//   TABLE->lookup(key);
//
// `force()` (and `*`, `->`) returns the value, running the initialiser on
// the first use; concurrent first users wait for that one run. A panic in
// the initialiser poisons the lock for good: every later use, from any
// thread, panics "LazyLock instance has previously been poisoned" (at the
// caller's location for `force`; the operators cannot take one and report
// the library's line).
//
// The storage holds either the initialiser (before the first use) or the
// value (after it), never both, in place: nothing allocates. A LazyLock is
// constant-initialised when its initialiser is (a function pointer or a
// lambda without captures), and never moves. Its destructor destroys the
// value if it was computed, the initialiser if it never ran, and nothing
// if the initialiser panicked (it was consumed by that attempt); it is
// trivial when both types' destructors are.
#pragma once

#include "core/src/panic/call_site.h"
#include "std/src/sync/once.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::std::sync {

namespace detail {

// "LazyLock instance has previously been poisoned"
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_lazy_lock_poisoned(CallSite at);

template <class T, class F,
          bool Trivial = ::std::is_trivially_destructible_v<T>&& ::std::is_trivially_destructible_v<F>>
struct LazyLockStorage {
  constexpr explicit LazyLockStorage(F&& f) : init(::std::move(f)) {}
  Once once;
  union {
    F init;
    T value;
  };
};

template <class T, class F> struct LazyLockStorage<T, F, false> {
  constexpr explicit LazyLockStorage(F&& f) : init(::std::move(f)) {}
  LazyLockStorage(const LazyLockStorage&) = delete;
  LazyLockStorage& operator=(const LazyLockStorage&) = delete;
  ~LazyLockStorage() {
    switch (once.inner_.state()) {
    case sys::sync::ExclusiveState::Complete: value.~T(); break;
    case sys::sync::ExclusiveState::Incomplete: init.~F(); break;
    case sys::sync::ExclusiveState::Poisoned: break;
    }
  }
  Once once;
  union {
    F init;
    T value;
  };
};

} // namespace detail

template <class T, class F = T (*)()> class LazyLock : private detail::LazyLockStorage<T, F> {
  using Storage = detail::LazyLockStorage<T, F>;
  using Storage::init;
  using Storage::once;
  using Storage::value;

public:
  constexpr explicit LazyLock(F f) : Storage(::std::move(f)) {}
  LazyLock(const LazyLock&) = delete;
  LazyLock& operator=(const LazyLock&) = delete;

  T& force(CallSite at = CallSite::caller()) {
    if (!once.is_completed()) [[unlikely]]
      force_slow(at);
    return value;
  }

  T& operator*() { return force(); }
  T* operator->() { return &force(); }

private:
  [[gnu::noinline]] void force_slow(CallSite at) {
    auto run = [&](OnceState& state) {
      if (state.is_poisoned()) detail::panic_lazy_lock_poisoned(at);
      // Take the initialiser out first: if it panics, the storage already
      // holds nothing, which is what a poisoned lock's destructor expects.
      F f = ::std::move(init);
      init.~F();
      ::new (static_cast<void*>(&value)) T(f());
    };
    once.call_force_with_state(run, at);
  }
};

template <class F> LazyLock(F) -> LazyLock<::std::invoke_result_t<F&>, F>;

} // namespace vesk::std::sync

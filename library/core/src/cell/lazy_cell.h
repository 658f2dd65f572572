// LazyCell<T, F>: a value computed on first use by the initialiser it was
// built with, for one thread (no lock).
//
// `force()` (and `*`, `->`) returns the value, running the initialiser on
// first use. A panic in the initialiser poisons the cell: every later use
// panics "LazyCell instance has previously been poisoned" (at the caller's
// location for `force`; the operators report the library's line). The
// storage holds the initialiser, then the value, or nothing once poisoned;
// nothing allocates. Not for use from several threads at once.
#pragma once

#include "core/src/cell/panics.h"
#include "core/src/panic/location.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::core::cell {

template <class T, class F = T (*)()> class LazyCell {
public:
  constexpr explicit LazyCell(F f) : state_(State::Uninit), init_(::std::move(f)) {}
  LazyCell(const LazyCell&) = delete;
  LazyCell& operator=(const LazyCell&) = delete;
  ~LazyCell() {
    if (state_ == State::Init) value_.~T();
    if (state_ == State::Uninit) init_.~F();
  }

  T& force(panic::Location at = panic::Location::caller()) {
    if (state_ == State::Init) [[likely]]
      return value_;
    return force_slow(at);
  }
  T& operator*() { return force(); }
  T* operator->() { return &force(); }

private:
  enum class State : unsigned char { Uninit, Init, Poisoned };

  [[gnu::noinline]] T& force_slow(panic::Location at) {
    if (state_ == State::Poisoned) lazy::panic_poisoned(at);
    // Poisoned until the value is in: a panic in the initialiser (which has
    // been moved out and is destroyed by the unwinding) leaves it so.
    F f = ::std::move(init_);
    init_.~F();
    state_ = State::Poisoned;
    ::new (static_cast<void*>(&value_)) T(f());
    state_ = State::Init;
    return value_;
  }

  State state_;
  union {
    F init_;
    T value_;
  };
};

template <class F> LazyCell(F) -> LazyCell<::std::invoke_result_t<F&>, F>;

} // namespace vesk::core::cell

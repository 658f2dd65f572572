// OnceCell<T>: a value written once, for one thread (no lock, no waiting).
//
// - `get()`: the value, or none before one is stored.
// - `get_or_init(f)`: the value, running `f()` to make it if none is
//   stored. An initialiser that stores into the same cell (directly or
//   through another `get_or_init`) makes the outer call panic "reentrant
//   init" at its caller's location. A panic in `f` leaves the cell empty.
// - `get_or_try_init(f)`: `f()` returns Result<T, E>; an error goes to the
//   caller and leaves the cell empty. The value comes back as a pointer,
//   never null.
// - `set(value)`: stores it, or hands it back as the error when full.
// - `take()`: moves the value out and leaves the cell empty.
//
// The value lives in place; nothing allocates. Not for use from several
// threads at once.
#pragma once

#include "core/src/cell/panics.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"

#include <type_traits>
#include <utility>

namespace vesk::core::cell {

template <class T> class OnceCell {
public:
  constexpr OnceCell() = default;
  constexpr explicit OnceCell(T value) : value_(::std::move(value)) {}
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  Option<T&> get() {
    if (value_.is_some()) return *value_;
    return None;
  }
  Option<const T&> get() const {
    if (value_.is_some()) return *value_;
    return None;
  }

  template <class F> T& get_or_init(F&& f, panic::Location at = panic::Location::caller()) {
    if (value_.is_some()) return *value_;
    T made = f();
    if (value_.is_some()) [[unlikely]]
      panic_reentrant_init(at);
    return value_.emplace(::std::move(made));
  }

  template <class F, class R = ::std::invoke_result_t<F&>>
  auto get_or_try_init(F&& f, panic::Location at = panic::Location::caller())
      -> result::Result<T*, ::std::remove_cvref_t<decltype(::std::declval<R&>().error())>> {
    if (value_.is_some()) return Ok(&*value_);
    R made = f();
    if (made.is_err()) return Err(made.release_error());
    if (value_.is_some()) [[unlikely]]
      panic_reentrant_init(at);
    return Ok(&value_.emplace(made.release_value()));
  }

  result::Result<void, T> set(T value) {
    if (value_.is_some()) return Err(::std::move(value));
    value_.emplace(::std::move(value));
    return Ok();
  }

  Option<T> take() { return value_.take(); }

private:
  Option<T> value_;
};

} // namespace vesk::core::cell

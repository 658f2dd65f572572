// Cell<T>: a value that can be replaced through a shared (const) reference.
//
// A Cell never hands out a reference to its value: it copies the value out
// (`get`, for copyable T), or moves a new one in and the old one out
// (`set`, `replace`, `take`, `swap`), so no reference into it can be left
// dangling by a later change. That is what lets every operation be const:
// code holding a `const Cell<T>&` may still update it. A Cell is for one
// thread; it does no locking. It owns its value and allocates nothing.
//
// `get_mut` (on a non-const Cell) and `into_inner` reach the value itself,
// as the owner may.
#pragma once

#include "core/src/fmt/builders.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"

#include <type_traits>
#include <utility>

namespace vesk::core::cell {

template <class T> class Cell {
public:
  constexpr Cell() requires ::std::is_default_constructible_v<T> : value_() {}
  explicit constexpr Cell(T value) : value_(::std::move(value)) {}

  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  // A copy of the value.
  constexpr T get() const requires ::std::is_copy_constructible_v<T> { return value_; }
  // Stores `value`, destroying the old one.
  constexpr void set(T value) const { value_ = ::std::move(value); }
  // Stores `value` and gives back the old one.
  constexpr T replace(T value) const {
    T old = ::std::move(value_);
    value_ = ::std::move(value);
    return old;
  }
  // Gives back the value and leaves T's default in its place.
  constexpr T take() const requires ::std::is_default_constructible_v<T> { return replace(T()); }
  // Exchanges the values of two cells; swapping a cell with itself does
  // nothing.
  constexpr void swap(const Cell& other) const {
    if (this == &other) return;
    T mine = ::std::move(value_);
    value_ = ::std::move(other.value_);
    other.value_ = ::std::move(mine);
  }

  constexpr T& get_mut() { return value_; }
  constexpr T into_inner() && { return ::std::move(value_); }

private:
  mutable T value_;
};

} // namespace vesk::core::cell

namespace vesk::core::fmt {

// "Cell { value: 5 }", for copyable values.
template <class T> struct Debug<core::cell::Cell<T>> {
  static Result fmt(const core::cell::Cell<T>& cell,
                    Formatter& f) requires ::std::is_copy_constructible_v<T> && Implements<Debug, T> {
    const T value = cell.get();
    return f.debug_struct("Cell").field("value", value).finish();
  }
};

} // namespace vesk::core::fmt

namespace vesk {
using core::cell::Cell;
} // namespace vesk

// Destroying runs of objects so that a destructor that panics loses nothing.
//
// `destroy_elements(first, count)` ends the lives of `count` objects in
// order. Should one destructor panic, the rest are still destroyed while
// the panic unwinds (a second panic then is a panic during unwinding, which
// aborts), so every object is destroyed exactly once and the owner can go
// on to free the block. It is noexcept exactly when T's destructor is.
//
// `OnExit` runs a callable when it goes out of scope, on the normal path and
// while unwinding: the owners free their blocks and drop their counts with
// it after destroying the values. The callable must not panic.
//
// Nothing here allocates.
#pragma once

#include "core/src/primitive/int.h"

#include <type_traits>
#include <utility>

namespace vesk::core::mem {

template <class T> void destroy_elements(T* first, usize count) noexcept(::std::is_nothrow_destructible_v<T>) {
  if constexpr (::std::is_trivially_destructible_v<T>) {
    (void)first;
    (void)count;
  } else if constexpr (::std::is_nothrow_destructible_v<T>) {
    for (usize i = 0; i < count; ++i) first[i].~T();
  } else {
    // `next` moves past each element before its destructor runs, so the
    // guard, run by a panic out of that destructor, destroys only the ones
    // after it.
    struct Rest {
      T* next;
      T* end;
      ~Rest() {
        while (next != end) (next++)->~T();
      }
    } rest{first, first + count};
    while (rest.next != rest.end) (rest.next++)->~T();
  }
}

template <class F> class [[nodiscard]] OnExit {
public:
  explicit OnExit(F action) : action_(::std::move(action)) {}
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;
  ~OnExit() { action_(); }

private:
  F action_;
};

} // namespace vesk::core::mem

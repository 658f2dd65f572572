// The short-backtrace end marker: a real frame whose symbol name contains
// "__vesk_end_short_backtrace". A short backtrace hides it and everything
// the panic machinery called above it.
#pragma once

#include <type_traits>

namespace vesk::std::panicking {

// Calls `f` and returns its result. Never inlined, and the empty asm after
// the call keeps the compiler from turning the call into a jump, which would
// take this frame off the stack.
template <class F> [[gnu::noinline]] auto __vesk_end_short_backtrace(F&& f) -> decltype(f()) {
  if constexpr (::std::is_void_v<decltype(f())>) {
    f();
    asm volatile("");
  } else {
    auto result = f();
    asm volatile("");
    return result;
  }
}

} // namespace vesk::std::panicking

// catch_unwind: run a callable and catch a panic that unwinds out of it.
//
//   auto result = std::panic::catch_unwind([&] { return risky(); });
//   if (result.is_err()) { AnyBox payload = result.release_error(); ... }
//
// A normal return gives Ok(the callable's result); a panic gives Err(its
// payload), owned by the caller, which may downcast it or re-raise it with
// `resume_unwind`. Destructors of every frame between the panic and this
// call have run by then. A C++ exception (a foreign exception) that reaches
// the catch point aborts the process.
//
// abort_on_unwind marks a region a panic must not leave: one that unwinds
// out of the callable ends the process with "panic in a function that
// cannot unwind".
//
// Both are the catch point `__vesk_try` (std/src/sys/unwind/catch.S) around
// a call function instantiated here. A callable whose result is void, an
// integer, an enumeration or a pointer gets the callable itself as its data
// and hands the result back in the catch point's result register: the call
// function then has nothing to do after the callable, so it ends in a tail
// call and adds no frame to the stack (nor to the unwinder's walk), and the
// result makes no round trip through memory. Any other result is
// constructed in a slot of the caller's frame.
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "core/src/ffi/no_plt.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::std::panic {

using Payload = alloc::boxed::AnyBox;

namespace detail {

// A call function with its type erased: the catch point calls it with one
// argument, its data, and keeps what it leaves in the result register.
using CallFn = void (*)();
using CatchFn = void (*)(void* catch_data, void* exception);

// The catch point's two result registers.
struct TryResult {
  // When the call returned: the result register as the call left it.
  u64 value;
  // 1 when an exception was caught (on_catch has run), else 0.
  u64 caught;
};

// Results the platform's calling convention returns in the first integer
// register, and that a copy of its low bytes reconstructs.
template <class R>
inline constexpr bool returned_in_register = ::std::is_integral_v<R> || ::std::is_enum_v<R> || ::std::is_pointer_v<R>;

template <class R> R from_register(u64 value) {
  static_assert(sizeof(R) <= sizeof(u64));
  R result;
  // The value sits in the register's low bytes, which come first in memory
  // (little-endian); a narrower value's upper bits are unspecified.
  __builtin_memcpy(&result, &value, sizeof(R));
  return result;
}

// The payload of a caught panic. Only the catch callback constructs it, so
// a call that returns neither initialises nor destroys it.
union CaughtPayload {
  CaughtPayload() {}
  ~CaughtPayload() {}
  Payload payload;
};

// The catch callback of catch_unwind: turns the exception into its payload,
// constructed in the CaughtPayload at `catch_data`, and lowers the panic
// counts.
[[gnu::visibility("default")]] void catch_payload(void* catch_data, void* exception);

// The catch callback of abort_on_unwind: a panic reached a region that must
// not unwind.
[[noreturn, gnu::visibility("default")]] void cannot_unwind(void* catch_data, void* exception);

template <class F> void* erase(F& callable) {
  return const_cast<void*>(static_cast<const volatile void*>(__builtin_addressof(callable)));
}

} // namespace detail

} // namespace vesk::std::panic

namespace __veskc {
// The catch point: calls call(data); when an exception unwinds to it, calls
// on_catch(catch_data, exception) and reports it caught. A panic raised by
// on_catch itself goes on unwinding.
extern "C" [[VESK_NO_PLT, gnu::visibility("default")]] vesk::std::panic::detail::TryResult
__vesk_try(vesk::std::panic::detail::CallFn call, void* data, vesk::std::panic::detail::CatchFn on_catch,
           void* catch_data);
} // namespace __veskc

namespace vesk::std::panic {

// Any callable that can be called with no arguments: a lambda, an object
// with operator(), a function or a pointer to one, by value or by
// reference.
template <class F, class R = ::std::invoke_result_t<F&>> Result<R, Payload> catch_unwind(F&& callable) {
  using Callable = ::std::remove_reference_t<F>;
  detail::CaughtPayload caught;
  if constexpr (::std::is_function_v<Callable>) {
    // A function is not an object whose address can be the data: its
    // pointer, a temporary of this frame, is.
    return catch_unwind(&callable);
  } else if constexpr (::std::is_void_v<R> || detail::returned_in_register<R>) {
    R (*const call)(void*) = [](void* data) -> R { return (*static_cast<Callable*>(data))(); };
    const detail::TryResult outcome = __veskc::__vesk_try(reinterpret_cast<detail::CallFn>(call),
                                                          detail::erase(callable), &detail::catch_payload, &caught);
    if (outcome.caught == 0) {
      if constexpr (::std::is_void_v<R>)
        return Ok();
      else
        return Ok(detail::from_register<R>(outcome.value));
    }
  } else {
    struct State {
      Callable* callable;
      Option<R> result;
    } state{__builtin_addressof(callable), {}};
    void (*const call)(void*) = [](void* data) {
      State& s = *static_cast<State*>(data);
      s.result.emplace((*s.callable)());
    };
    const detail::TryResult outcome =
        __veskc::__vesk_try(reinterpret_cast<detail::CallFn>(call), &state, &detail::catch_payload, &caught);
    if (outcome.caught == 0) return Ok(::std::move(*state.result));
  }
  Payload payload = ::std::move(caught.payload);
  caught.payload.~Payload();
  return Err(::std::move(payload));
}

template <class F> void abort_on_unwind(F&& callable) {
  using Callable = ::std::remove_reference_t<F>;
  if constexpr (::std::is_function_v<Callable>) {
    abort_on_unwind(&callable);
  } else {
    void (*const call)(void*) = [](void* data) { (*static_cast<Callable*>(data))(); };
    (void)__veskc::__vesk_try(reinterpret_cast<detail::CallFn>(call), detail::erase(callable), &detail::cannot_unwind,
                              nullptr);
  }
}

} // namespace vesk::std::panic

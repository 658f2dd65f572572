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
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"

#include <type_traits>
#include <utility>

namespace vesk::std::panic {

using Payload = alloc::boxed::AnyBox;

namespace detail {

using CallFn = void (*)(void* data);
using CatchFn = void (*)(void* data, void* exception);

// The catch point: calls call(data); when an exception unwinds to it, calls
// on_catch(data, exception) and returns true. A panic raised by on_catch
// itself goes on unwinding.
[[gnu::visibility("default")]] bool try_call(CallFn call, void* data, CatchFn on_catch);

// Turns a caught exception into its payload and lowers the panic counts.
[[gnu::visibility("default")]] Payload take_caught_payload(void* exception);

// Called when a panic reaches a region that must not unwind.
[[noreturn, gnu::visibility("default")]] void cannot_unwind(void* data, void* exception);

template <class R> struct Slot {
  Option<R> value;
};
template <> struct Slot<void> {};

} // namespace detail

template <class F, class R = ::std::invoke_result_t<F&>> Result<R, Payload> catch_unwind(F&& callable) {
  struct State {
    F* callable;
    detail::Slot<R> result;
    Option<Payload> payload;
  } state{&callable, {}, {}};
  const auto call = [](void* data) {
    State& s = *static_cast<State*>(data);
    if constexpr (::std::is_void_v<R>)
      (*s.callable)();
    else
      s.result.value.emplace((*s.callable)());
  };
  const auto on_catch = [](void* data, void* exception) {
    static_cast<State*>(data)->payload.emplace(detail::take_caught_payload(exception));
  };
  if (detail::try_call(call, &state, on_catch)) return Err(::std::move(*state.payload));
  if constexpr (::std::is_void_v<R>)
    return Ok();
  else
    return Ok(::std::move(*state.result.value));
}

template <class F> void abort_on_unwind(F&& callable) {
  const auto call = [](void* data) { (*static_cast<::std::remove_reference_t<F>*>(data))(); };
  (void)detail::try_call(call, static_cast<void*>(&callable), &detail::cannot_unwind);
}

} // namespace vesk::std::panic

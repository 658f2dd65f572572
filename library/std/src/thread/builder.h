// Builder: the configuration of one spawn (a name, a stack size), and the
// spawn functions.
//
//   auto handle = vesk::thread::Builder()
//                     .name(String::from("worker"))
//                     .stack_size(64 * 1024)
//                     .spawn([] { return 42; });   // io::Result<JoinHandle<int>>
//   int answer = std::move(handle).unwrap().join().unwrap();
//
//   auto h = vesk::thread::spawn([] { ... });      // JoinHandle<void>
//
// - `name(s)`: the thread's name, seen by `Thread::name()`, in the panic
//   report ("thread 'worker' (tid) panicked at ...") and, cut to its first
//   15 bytes, by the OS. A name with a NUL byte panics "thread name may not
//   contain interior null bytes" at the spawn.
// - `stack_size(n)`: the stack in bytes, raised to the platform's minimum;
//   without it 2 MiB.
// - `spawn(f)` (consumes the builder): a new thread running f() with the
//   calling thread's spawn hooks; the handle, or the OS error ("invalid
//   stack size" InvalidInput for a size the platform refuses, EAGAIN when
//   no thread or stack can be made). f is moved to the new thread; its
//   result must be a value.
// - `spawn_scoped(scope, f)`: the same, as part of a scope (scope.h).
// - `spawn(f)` (the free function): the default builder, panicking "failed
//   to spawn thread: " with the error when no thread can be made.
// The thread's set-up, the function, its captures and its result live on
// the library's heap.
#pragma once

#include "alloc/src/string/string.h"
#include "std/src/thread/join_handle.h"
#include "std/src/thread/scope.h"

#include <type_traits>
#include <utility>

namespace vesk::std::thread {

class Builder {
public:
  Builder() = default;

  Builder name(alloc::string::String name) && {
    name_ = ::std::move(name);
    return ::std::move(*this);
  }
  Builder stack_size(usize size) && {
    stack_size_ = size;
    return ::std::move(*this);
  }

  template <class F, class T = ::std::invoke_result_t<::std::decay_t<F>&>>
  core::io::Result<JoinHandle<T>> spawn(F&& f, Location at = Location::caller()) && {
    core::io::Result<detail::JoinInner<T>> inner =
        detail::spawn_unchecked(name_.take(), stack_size_, ::std::forward<F>(f), None, at);
    if (inner.is_err()) return Err(inner.release_error());
    return Ok(JoinHandle<T>(inner.release_value()));
  }

  template <class F, class T = ::std::invoke_result_t<::std::decay_t<F>&>>
  core::io::Result<ScopedJoinHandle<T>> spawn_scoped(Scope& scope, F&& f, Location at = Location::caller()) && {
    core::io::Result<detail::JoinInner<T>> inner =
        detail::spawn_unchecked(name_.take(), stack_size_, ::std::forward<F>(f),
                                Option<alloc::sync::Arc<ScopeData>>(scope.shared_data().clone()), at);
    if (inner.is_err()) return Err(inner.release_error());
    return Ok(ScopedJoinHandle<T>(inner.release_value()));
  }

private:
  Option<alloc::string::String> name_;
  Option<usize> stack_size_;
};

template <class F, class T = ::std::invoke_result_t<::std::decay_t<F>&>>
JoinHandle<T> spawn(F&& f, Location at = Location::caller()) {
  return Builder().spawn(::std::forward<F>(f), at).expect("failed to spawn thread", at);
}

} // namespace vesk::std::thread

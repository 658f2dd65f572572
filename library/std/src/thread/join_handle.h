// JoinHandle<T>: the owner of a spawned thread, through which its result
// comes back.
//
// - `join()` (consumes the handle): waits for the thread to end and
//   returns Ok(the function's result) or, when the function panicked,
//   Err(the panic's payload), which may be downcast or re-raised with
//   `resume_unwind`. Panics "failed to join thread: {}" when pthread_join
//   fails (it cannot for a handle used as documented).
// - `thread()`: the thread's handle (its id, name, unpark).
// - `is_finished()`: whether the function has returned (or panicked) and
//   the result is waiting; join then does not block for long.
// Destroying a handle without joining detaches the thread: it runs on, and
// its result is destroyed when it ends.
//
// ScopedJoinHandle<T> is the same for a thread spawned in a scope
// (scope.h). It must not outlive the scope's function: the scope waits for
// every such thread's result to be dropped.
#pragma once

#include "alloc/src/boxed/any_box_debug.h"
#include "std/src/thread/lifecycle.h"

#include <utility>

namespace vesk::std::thread {

template <class T> class JoinHandle {
public:
  explicit JoinHandle(detail::JoinInner<T> inner) : inner_(::std::move(inner)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) = delete;

  core::result::Result<T, Payload> join() && { return ::std::move(inner_).join(); }
  const Thread& thread() const { return inner_.thread(); }
  bool is_finished() const { return inner_.is_finished(); }

private:
  detail::JoinInner<T> inner_;
};

template <class T> class ScopedJoinHandle {
public:
  explicit ScopedJoinHandle(detail::JoinInner<T> inner) : inner_(::std::move(inner)) {}
  ScopedJoinHandle(ScopedJoinHandle&&) noexcept = default;
  ScopedJoinHandle& operator=(ScopedJoinHandle&&) = delete;

  core::result::Result<T, Payload> join() && { return ::std::move(inner_).join(); }
  const Thread& thread() const { return inner_.thread(); }
  bool is_finished() const { return inner_.is_finished(); }

private:
  detail::JoinInner<T> inner_;
};

} // namespace vesk::std::thread

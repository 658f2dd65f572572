// The typed spawn: packaging a function and its result for a new thread,
// and the join that hands the result back. Builder (builder.h), `spawn`
// and scoped threads (scope.h) are built on it.
//
// The order of events. In the spawning thread: a Thread handle with a
// fresh id and the builder's name; for a scoped thread, the scope's
// running count; the result packet, shared by the join handle and the
// thread; the spawn hooks; then the native thread. In the new thread: its set-up
// (sys/thread/thread.h), then inside one catch the inherited hooks'
// callables and the function; the function and everything it captured are
// destroyed; the result or the panic payload goes into the packet, and the
// thread lets go of the packet last.
//
// A packet belonging to a scope tells the scope, when the packet is
// destroyed (by whichever of the thread and the join handle holds it
// last), that one thread fewer runs, and whether it ended in a panic that
// nobody joined.
//
// The default stack size, when the builder gives none, is 2 MiB (`MIN`,
// computed once).
#pragma once

#include "alloc/src/boxed/box.h"
#include "alloc/src/boxed/box_fn_once.h"
#include "alloc/src/string/string.h"
#include "alloc/src/sync/arc.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sys/thread/thread.h"
#include "std/src/thread/id.h"
#include "std/src/thread/scope_data.h"
#include "std/src/thread/spawn_hook.h"
#include "std/src/thread/thread.h"

#include <type_traits>
#include <utility>

namespace vesk::std::thread {

using panic::Payload;

namespace lifecycle {
// The stack size of a spawn whose builder names none (2 MiB), cached in
// `MIN` on first use.
[[gnu::visibility("default")]] usize default_stack_size();
} // namespace lifecycle

namespace detail {

template <class T> struct Packet {
  Option<alloc::sync::Arc<ScopeData>> scope;
  // Written once by the thread before it lets go of the packet; read by
  // the join after pthread_join, which orders the two.
  mutable Option<core::result::Result<T, Payload>> result;

  explicit Packet(Option<alloc::sync::Arc<ScopeData>> owner) : scope(::std::move(owner)) {}
  // A moved-from packet belongs to no scope: only the one in the shared
  // block reports.
  Packet(Packet&& other) noexcept : scope(other.scope.take()), result(other.result.take()) {}
  ~Packet() {
    if (scope.is_none()) return;
    const bool unhandled_panic = result.is_some() && result->is_err();
    // The result (which may borrow what the scope lends) goes before the
    // scope hears that the thread is done.
    result.reset();
    (*scope)->decrement_num_running_threads(unhandled_panic);
  }
};

// The new thread's main callable.
template <class F, class T> struct ThreadMain {
  Option<F> function;
  ChildSpawnHooks hooks;
  Option<alloc::sync::Arc<Packet<T>>> packet;

  void operator()() {
    Option<core::result::Result<T, Payload>> outcome;
    {
      F callable = *function.take();
      ChildSpawnHooks child = ::std::move(hooks);
      outcome = panic::catch_unwind([&]() -> T {
        ::std::move(child).inherit_and_run();
        if constexpr (::std::is_void_v<T>)
          callable();
        else
          return callable();
      });
    }
    alloc::sync::Arc<Packet<T>> last = *packet.take();
    last->result = ::std::move(outcome);
  }
};

template <class T> class JoinInner {
public:
  JoinInner(sys::thread::Thread native, Thread thread, alloc::sync::Arc<Packet<T>> packet)
      : native_(::std::move(native)), thread_(::std::move(thread)), packet_(::std::move(packet)) {}

  const Thread& thread() const { return thread_; }
  // Whether the thread has let go of its result: it has ended, or is about
  // to.
  bool is_finished() const { return packet_.strong_count() == 1; }

  core::result::Result<T, Payload> join() && {
    ::std::move(native_).join();
    // The thread let go of the packet before it ended: the result is there.
    return *packet_->result.take();
  }

private:
  sys::thread::Thread native_;
  Thread thread_;
  alloc::sync::Arc<Packet<T>> packet_;
};

// Spawns `f` with `name` and `stack` (none: the default size), as part of
// `scope` when given.
template <class F, class T = ::std::invoke_result_t<::std::decay_t<F>&>>
core::io::Result<JoinInner<T>> spawn_unchecked(Option<alloc::string::String> name, Option<usize> stack, F&& f,
                                               Option<alloc::sync::Arc<ScopeData>> scope,
                                               Location at = Location::caller()) {
  static_assert(!::std::is_reference_v<T>, "a thread's function returns a value, not a reference");
  const usize stack_size = stack.is_some() ? *stack : lifecycle::default_stack_size();
  Thread my_thread = Thread::make(ThreadId::allocate(at), ::std::move(name), at);
  Thread their_thread = my_thread.clone();
  // The scope counts the thread before the packet exists: from then on the
  // packet's destruction uncounts it, whatever fails (a panicking spawn
  // hook, a thread that cannot be made), and an increment that overflows
  // has undone itself with no packet to undo it twice.
  if (scope.is_some()) (*scope)->increment_num_running_threads(at);
  alloc::sync::Arc<Packet<T>> my_packet = alloc::sync::Arc<Packet<T>>::make(Packet<T>(::std::move(scope)));
  alloc::sync::Arc<Packet<T>> their_packet = my_packet.clone();
  ChildSpawnHooks hooks = run_spawn_hooks(my_thread);
  using Main = ThreadMain<::std::decay_t<F>, T>;
  alloc::boxed::Box<sys::thread::ThreadInit> init =
      alloc::boxed::Box<sys::thread::ThreadInit>::make(sys::thread::ThreadInit{
          ::std::move(their_thread), alloc::boxed::BoxFnOnce<void()>::make(Main{
                                         Option<::std::decay_t<F>>(::std::forward<F>(f)),
                                         ::std::move(hooks),
                                         Option<alloc::sync::Arc<Packet<T>>>(::std::move(their_packet)),
                                     })});
  core::io::Result<sys::thread::Thread> native = sys::thread::Thread::make(stack_size, ::std::move(init));
  if (native.is_err()) return Err(native.release_error());
  return Ok(JoinInner<T>(native.release_value(), ::std::move(my_thread), ::std::move(my_packet)));
}

} // namespace detail

} // namespace vesk::std::thread

// Spawn hooks: code that runs for every thread spawned after it was added,
// first in the spawning thread and then, before the new thread's own
// function, in the new thread.
//
//   add_spawn_hook([](const Thread& child) {
//     u64 id = child.id().as_u64();        // runs in the spawning thread
//     return [id] { remember(id); };       // runs first in the child
//   });
//
// A hook is called with the new thread's handle and returns the callable
// that the child runs. Hooks belong to the thread that added them and are
// inherited: a spawned thread starts with its parent's hooks, so its own
// children run them again. `add_spawn_hook` puts the new hook at the head
// of the calling thread's list, so the most recently added hook runs first;
// the list's nodes are shared (reference counted) and never change once
// made, so a child holds its parent's list without copying it, and a hook
// may be called from several spawning threads at once (it is called
// through a const reference and must allow that).
//
// A hook that panics makes the spawn panic in the spawning thread (no
// thread is created); a child's callable that panics counts as a panic of
// the child's function (its join handle returns the payload). A thread
// whose thread-locals are already being destroyed spawns without running
// any hooks. Hooks, their nodes and the child's callables live on the
// library's heap.
#pragma once

#include "alloc/src/boxed/box_fn_once.h"
#include "alloc/src/vec/vec.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/sync/atomic.h"
#include "std/src/thread/thread.h"

#include <type_traits>
#include <utility>

namespace vesk::std::thread {

using ChildCallable = alloc::boxed::BoxFnOnce<void()>;
using SpawnHookFn = alloc::boxed::BoxFn<ChildCallable(const Thread&)>;

// One registered hook: a shared node (counted atomically) of an immutable
// list. `next` owns one reference to the rest of the list, or is null.
struct SpawnHook {
  SpawnHook(SpawnHookFn made, SpawnHook* rest) : references(1), hook(::std::move(made)), next(rest) {}

  core::sync::atomic::Atomic<usize> references;
  SpawnHookFn hook;
  SpawnHook* next;
};

// A thread's list of hooks (the thread-local SPAWN_HOOKS holds one),
// owning one reference to its head. Destroying a list frees the nodes that
// only it held, one after the other: a long list never recurses.
class [[gnu::visibility("default")]] SpawnHooks {
public:
  SpawnHooks() = default;
  SpawnHooks(SpawnHooks && other) noexcept : first(::std::exchange(other.first, nullptr)) {}
  SpawnHooks& operator=(SpawnHooks&& other) noexcept;
  SpawnHooks(const SpawnHooks&) = delete;
  SpawnHooks& operator=(const SpawnHooks&) = delete;
  ~SpawnHooks();

  // A new reference to the same list.
  SpawnHooks clone() const;
  // Puts `hook` at the head; the old list becomes its tail.
  void push_front(SpawnHookFn hook);

  SpawnHook* first = nullptr;
};

// What a new thread inherits: its parent's list and the callables the
// hooks made for it, in list order.
struct [[gnu::visibility("default")]] ChildSpawnHooks {
  SpawnHooks hooks;
  alloc::vec::Vec<ChildCallable> to_run;

  // In the child: makes the inherited list the thread's own, then runs
  // each callable once, in order. Panics with the thread-local access error
  // when the thread's SPAWN_HOOKS was already destroyed.
  void inherit_and_run()&&;
};

// In the spawning thread: every hook of the calling thread's list, head to
// end, called with `thread`; empty when the thread's SPAWN_HOOKS was
// already destroyed.
[[gnu::visibility("default")]] ChildSpawnHooks run_spawn_hooks(const Thread& thread);

namespace detail {
[[gnu::visibility("default")]] void push_spawn_hook(SpawnHookFn hook, Location at);
} // namespace detail

// Adds `hook` (a callable taking const Thread& and returning a callable
// with no arguments) to the calling thread's list, ahead of the others.
// Panics with the thread-local access error during the thread's teardown.
template <class F> void add_spawn_hook(F hook, Location at = Location::caller()) {
  using Made = ::std::invoke_result_t<const F&, const Thread&>;
  static_assert(::std::is_invocable_r_v<void, Made&>, "a spawn hook returns a callable with no arguments");
  detail::push_spawn_hook(
      SpawnHookFn::make([hook = ::std::move(hook)](const Thread& child) { return ChildCallable::make(hook(child)); }),
      at);
}

} // namespace vesk::std::thread

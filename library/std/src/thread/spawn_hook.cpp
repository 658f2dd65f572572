#include "std/src/thread/spawn_hook.h"

#include "alloc/src/boxed/box.h"
#include "std/src/sys/thread_local/storage.h"

namespace vesk::std::thread {

namespace {

// The calling thread's list; destroyed at thread exit, after which spawns
// run no hooks.
constinit thread_local sys::thread_locals::EagerStorage<SpawnHooks> SPAWN_HOOKS;

SpawnHooks* spawn_hooks() {
  return SPAWN_HOOKS.get([] { return SpawnHooks(); });
}

// Releases one reference to `node`: while it was the node's last one, the
// node goes and its successor (whose reference it owned) is next; the first
// node someone else still holds ends the walk.
void release_chain(SpawnHook* node) {
  while (node != nullptr) {
    // Acquire and release: every use of the node by other owners happens
    // before its destruction.
    if (node->references.fetch_sub(1, core::sync::atomic::memory_order_acq_rel) != 1) return;
    SpawnHook* const next = node->next;
    const alloc::boxed::Box<SpawnHook> dying = alloc::boxed::Box<SpawnHook>::from_raw(node);
    node = next;
  }
}

} // namespace

SpawnHooks& SpawnHooks::operator=(SpawnHooks&& other) noexcept {
  if (this != &other) {
    SpawnHook* const old = ::std::exchange(first, ::std::exchange(other.first, nullptr));
    release_chain(old);
  }
  return *this;
}

SpawnHooks::~SpawnHooks() { release_chain(::std::exchange(first, nullptr)); }

SpawnHooks SpawnHooks::clone() const {
  SpawnHooks copy;
  if (first != nullptr) {
    // Relaxed: the new owner is made from an existing one.
    (void)first->references.fetch_add(1, core::sync::atomic::memory_order_relaxed);
    copy.first = first;
  }
  return copy;
}

void SpawnHooks::push_front(SpawnHookFn hook) {
  // The new head takes over this list's reference to the old one.
  first = alloc::boxed::Box<SpawnHook>::make(::std::move(hook), first).into_raw();
}

ChildSpawnHooks run_spawn_hooks(const Thread& thread) {
  SpawnHooks* current = spawn_hooks();
  if (current == nullptr) return ChildSpawnHooks{};
  ChildSpawnHooks child{current->clone(), {}};
  // Vec's first allocation holds 4 callables.
  for (const SpawnHook* node = child.hooks.first; node != nullptr; node = node->next)
    child.to_run.push(node->hook(thread));
  return child;
}

void ChildSpawnHooks::inherit_and_run() && {
  // Nothing inherited: the new thread's list is already the empty one it
  // starts with, and leaving the slot untouched spares every thread of a
  // program without hooks a thread-exit registration.
  if (hooks.first == nullptr && to_run.is_empty()) return;
  SpawnHooks* own = spawn_hooks();
  if (own == nullptr) sys::thread_locals::panic_access_error(Location::caller());
  *own = ::std::move(hooks);
  for (ChildCallable& callable : to_run) ::std::move(callable).call_once();
}

namespace detail {

void push_spawn_hook(SpawnHookFn hook, Location at) {
  SpawnHooks* own = spawn_hooks();
  if (own == nullptr) sys::thread_locals::panic_access_error(at);
  own->push_front(::std::move(hook));
}

} // namespace detail

} // namespace vesk::std::thread

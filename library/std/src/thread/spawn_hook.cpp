#include "std/src/thread/spawn_hook.h"

#include "std/src/sys/thread_local/storage.h"

namespace vesk::std::thread {

namespace {

// The calling thread's list; destroyed at thread exit, after which spawns
// run no hooks.
constinit thread_local sys::thread_locals::EagerStorage<SpawnHooks> SPAWN_HOOKS;

SpawnHooks *spawn_hooks() {
  return SPAWN_HOOKS.get([] { return SpawnHooks(); });
}

// Releases a chain from its head: while this was the node's last owner,
// the node goes and its successor is next; the first node someone else
// still holds ends the walk.
void release_chain(Option<alloc::sync::Arc<SpawnHook>> head) {
  while (head.is_some()) {
    alloc::sync::Arc<SpawnHook> node = *head.take();
    Option<SpawnHook> last = node.into_inner();
    if (last.is_none())
      return;
    head = last->next.take();
  }
}

} // namespace

SpawnHooks &SpawnHooks::operator=(SpawnHooks &&other) noexcept {
  if (this != &other) {
    Option<alloc::sync::Arc<SpawnHook>> old = first.take();
    first = other.first.take();
    release_chain(::std::move(old));
  }
  return *this;
}

SpawnHooks::~SpawnHooks() { release_chain(first.take()); }

SpawnHooks SpawnHooks::clone() const {
  if (first.is_none())
    return SpawnHooks();
  return SpawnHooks(Option<alloc::sync::Arc<SpawnHook>>(first->clone()));
}

ChildSpawnHooks run_spawn_hooks(const Thread &thread) {
  SpawnHooks *current = spawn_hooks();
  if (current == nullptr)
    return ChildSpawnHooks{};
  ChildSpawnHooks child{current->clone(), {}};
  // Vec's first allocation holds 4 callables.
  for (const SpawnHook *node = child.hooks.first.is_some() ? &**child.hooks.first : nullptr; node != nullptr;
       node = node->next.is_some() ? &**node->next : nullptr)
    child.to_run.push(node->hook(thread));
  return child;
}

void ChildSpawnHooks::inherit_and_run() && {
  SpawnHooks *own = spawn_hooks();
  if (own == nullptr)
    sys::thread_locals::panic_access_error(Location::caller());
  *own = ::std::move(hooks);
  for (ChildCallable &callable : to_run)
    ::std::move(callable).call_once();
}

namespace detail {

void push_spawn_hook(SpawnHookFn hook, Location at) {
  SpawnHooks *own = spawn_hooks();
  if (own == nullptr)
    sys::thread_locals::panic_access_error(at);
  Option<alloc::sync::Arc<SpawnHook>> rest = own->first.take();
  own->first = alloc::sync::Arc<SpawnHook>::make(SpawnHook{::std::move(hook), ::std::move(rest)});
}

} // namespace detail

} // namespace vesk::std::thread

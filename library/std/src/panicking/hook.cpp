/*
 * Swaps, empties and runs the one process-wide hook slot. `set_hook` and `take_hook` first refuse
 * a panicking thread, then exchange the slot's two words under the write lock and handle the old
 * hook once the guard is gone.
 */
#include "std/src/panicking/hook.h"

#include "core/src/panicking/panicking.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/panicking/panicking.h"

#include <utility>

namespace vesk::std::panicking {

constinit sync::nonpoison::RwLock<Hook::Raw> HOOK;

namespace {

// The default report as a hook value: zero-sized, so boxing it allocates
// nothing.
struct DefaultHook {
  void operator()(const panic::PanicHookInfo& info) const { default_hook(info); }
};

void check_not_panicking() {
  if (thread_is_panicking()) [[unlikely]]
    core::panicking::panic("cannot modify the panic hook from a panicking thread", Location::caller());
}

} // namespace

void set_hook(Hook hook) {
  check_not_panicking();
  Hook::Raw previous;
  {
    auto slot = HOOK.write();
    previous = ::std::exchange(*slot, hook.into_raw());
  }
  Hook::drop_raw(previous);
}

Hook take_hook() {
  check_not_panicking();
  Hook::Raw previous;
  {
    auto slot = HOOK.write();
    previous = ::std::exchange(*slot, Hook::Raw{});
  }
  if (previous.vtable == nullptr) return Hook::make(DefaultHook{});
  return Hook::from_raw(previous);
}

void run_hook(const panic::PanicHookInfo& info) {
  // The guard lives until the function returns, so another thread's `set_hook` waits for the call
  // to finish before it can swap this hook out and destroy it.
  const auto slot = HOOK.read();
  if (slot->vtable != nullptr)
    slot->vtable->call(slot->value, info);
  else
    default_hook(info);
}

} // namespace vesk::std::panicking

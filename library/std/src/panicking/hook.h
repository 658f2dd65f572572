// The panic hook: what reports a panic before it unwinds.
//
// HOOK is one process-wide slot under a reader-writer lock that does not
// track panics. Empty means the default report (`default_hook`); otherwise
// it owns a custom hook, a callable taking the PanicHookInfo. Every panic
// that goes on to report runs the hook under the read side, so concurrent
// panics run it concurrently: a hook must be callable from several threads
// at once.
//
// - `set_hook(hook)`: installs `hook`; the previous custom hook is
//   destroyed after the lock is released, so that its destructor never
//   runs under it.
// - `take_hook()`: empties the slot and returns the previous custom hook,
//   or, when there was none, a hook that runs the default report (a
//   zero-sized callable: nothing allocates). Installing that hook again
//   restores the default behaviour.
// Both panic with "cannot modify the panic hook from a panicking thread"
// when the calling thread is panicking (at the library's own location): a
// hook that calls them would otherwise wait for the write side under its
// own read side. Raised inside a hook, that panic aborts the process.
//
// `run_hook(info)` is the dispatch that the panic path calls.
#pragma once

#include "alloc/src/boxed/box_fn.h"
#include "std/src/panic/panic_hook_info.h"
#include "std/src/sync/nonpoison/rwlock.h"

#include <concepts>
#include <type_traits>
#include <utility>

namespace vesk::std::panicking {

using Hook = alloc::boxed::BoxFn<void(const panic::PanicHookInfo&)>;

// The slot holds the hook's two words, so that the static stays trivially
// destructible: a hook installed at exit is never destroyed under threads
// that may still panic.
[[gnu::visibility("default")]] extern sync::nonpoison::RwLock<Hook::Raw> HOOK;

[[gnu::visibility("default")]] void set_hook(Hook hook);
template <class F>
requires(!::std::same_as<::std::decay_t<F>, Hook> &&
         ::std::is_invocable_r_v<void, const ::std::decay_t<F>&, const panic::PanicHookInfo&>) void set_hook(F&& hook) {
  set_hook(Hook::make(::std::forward<F>(hook)));
}
[[nodiscard, gnu::visibility("default")]] Hook take_hook();

// The installed hook, or the default report, under the read side.
[[gnu::visibility("default")]] void run_hook(const panic::PanicHookInfo& info);

} // namespace vesk::std::panicking

namespace vesk::std::panic {
using panicking::Hook;
using panicking::set_hook;
using panicking::take_hook;
} // namespace vesk::std::panic

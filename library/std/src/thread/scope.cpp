/*
 * Raises the panic that `scope` ends with for an unjoined panicked thread, and prints a Scope from
 * its shared record without waiting for its threads.
 */
#include "std/src/thread/scope.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::std::thread::detail {

void scoped_thread_panicked(const Location& at) { core::panicking::panic("a scoped thread panicked", at); }

} // namespace vesk::std::thread::detail

namespace vesk::core::fmt {

Result Debug<std::thread::Scope>::fmt(const std::thread::Scope& scope, Formatter& f) {
  const std::thread::ScopeData& data = scope.data();
  // Relaxed loads are enough for printing, but the two are separate snapshots: a thread that
  // panics and ends in between can still be counted while the flag is already true.
  const usize running = data.num_running_threads.load(sync::atomic::memory_order_relaxed);
  const bool panicked = data.a_thread_panicked.load(sync::atomic::memory_order_relaxed);
  DebugStruct builder = f.debug_struct("Scope");
  builder.field("num_running_threads", running);
  builder.field("a_thread_panicked", panicked);
  builder.field("main_thread", data.main_thread);
  return builder.finish_non_exhaustive();
}

} // namespace vesk::core::fmt

/*
 * Lets the first thread that asks end the process and parks the others.
 */
#include "std/src/sys/exit/exit.h"

#include "core/src/panicking/panicking.h"
#include "core/src/sync/atomic.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

namespace vesk::std::sys::exit {

namespace {
// The first thread that entered the gate, or null.
constinit core::sync::atomic::Atomic<void*> EXITING_THREAD_ID{nullptr};
} // namespace

void unique_thread_exit() {
  void* const this_thread = ::__errno_location();
  void* expected = nullptr;
  // A failed exchange writes the holder's id into `expected`, which the re-entrancy test below
  // compares.
  if (EXITING_THREAD_ID.compare_exchange_strong(expected, this_thread, core::sync::atomic::memory_order_seq_cst,
                                                core::sync::atomic::memory_order_seq_cst))
    return;
  // pause returns after a handled signal, so another thread must loop to stay blocked.
  if (expected == this_thread) core::panicking::panic_nounwind("std::process::exit called re-entrantly");
  while (true) ::pause();
}

void exit(i32 code) {
  unique_thread_exit();
  ::exit(code);
}

} // namespace vesk::std::sys::exit

#include "std/src/sys/cxxabi/terminate.h"

#include "core/src/panicking/panicking.h"
#include "std/src/panicking/panic_count.h"

#include <dlfcn.h>
#include <stdlib.h>

namespace vesk::std::sys::cxxabi {

namespace {

using core::sync::atomic::Atomic;
using core::sync::atomic::Ordering;

using TerminateHandler = void (*)();
using SetTerminateFn = TerminateHandler (*)(TerminateHandler);

// The C++ runtime's std::set_terminate, by its mangled name.
constexpr const char SET_TERMINATE[] = "_ZSt13set_terminatePFvvE";

// The handler this one replaced; null only while it is being installed.
constinit Atomic<TerminateHandler> PREVIOUS{nullptr};
constinit Atomic<bool> INSTALLING{false};

[[noreturn]] void abort_handler() { ::abort(); }

// Runs inside the C++ runtime's terminate path, which aborts if a handler
// returns or unwinds. A panic in flight on this thread is what reached the
// path: a noexcept frame refused it, or a destructor panicked while it
// unwound.
void terminate_handler() {
  if (panicking::thread_is_panicking()) core::panicking::panic_cannot_unwind();
  TerminateHandler previous = PREVIOUS.load(Ordering::Acquire);
  // Another thread is between the runtime's swap and the store below.
  while (previous == nullptr) {
    __builtin_ia32_pause();
    previous = PREVIOUS.load(Ordering::Acquire);
  }
  previous();
  ::abort();
}

} // namespace

namespace detail {

constinit Atomic<bool> TERMINATE_HANDLER_LOOKED_UP{false};

void install_terminate_handler() {
  // One thread installs; the others go on without waiting, since the C++
  // runtime serialises its own handler slot.
  if (INSTALLING.swap(true, Ordering::AcqRel)) return;
  if (void* found = ::dlsym(RTLD_DEFAULT, SET_TERMINATE)) {
    const TerminateHandler previous = reinterpret_cast<SetTerminateFn>(found)(&terminate_handler);
    PREVIOUS.store(previous != nullptr ? previous : &abort_handler, Ordering::Release);
  }
  TERMINATE_HANDLER_LOOKED_UP.store(true, Ordering::Release);
}

} // namespace detail

} // namespace vesk::std::sys::cxxabi

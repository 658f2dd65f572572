// Stack-overflow detection: a thread that runs into the guard page below
// its stack gets a report instead of a bare SIGSEGV.
//
//   thread 'worker' (12345) has overflowed its stack
//   fatal runtime error: stack overflow, aborting
//
// then abort() (SIGABRT). Every other fault keeps its default action: the
// handler resets the signal's disposition and lets the fault happen again
// (a core dump), and a SIGSEGV or SIGBUS sent by another process (kill) is
// raised again at once, never swallowed.
//
// The pieces:
// - `init()`: the start-up step for the main thread, which the runtime
//   entry calls once, before main, on the thread that runs main: reads the
//   page size, and for SIGSEGV and then SIGBUS, when the disposition is
//   still the default one, creates the main thread's alternate signal stack
//   and registration (first time only) and installs `signal_handler` with
//   SA_SIGINFO | SA_ONSTACK. A disposition somebody else set is left alone;
//   when both signals are taken, nothing is created at all, and no thread
//   ever gets an alternate stack or a registration. Programs that enter
//   through their own main may call it first thing in main.
// - `make_handler(main_thread)`: for the calling thread (spawned threads
//   call it from their start routine, before user code), registers its
//   guard range, kernel thread id and name, and gives it an alternate
//   signal stack unless it already has one. The returned Handler owns that
//   stack; destroying it (at thread exit) unregisters the thread and frees
//   the stack. A null Handler owns nothing.
// - The registry `THREAD_INFO` maps each thread's key (the address of its
//   errno slot, unique among live threads and readable in a signal handler)
//   to its `ThreadInfo`. Writers serialise on a mutex and then take a spin
//   word; the signal handler only spins on the word (bounded), never
//   allocates and never blocks.
//
// Messages, all through the raw standard-error writer: the two overflow
// lines; "fatal runtime error: a thread received SIGSEGV while modifying
// its stack overflow information" when the fault hits a thread while it
// updates the registry; "deadlock in SIGSEGV handler" when the spin word
// stays held for 10,000,000 attempts (then the default action). Setting up
// a thread panics "there is no guard page" for a stack without one,
// "failed to allocate an alternative stack: {}" or "failed to set up
// alternative stack guard page: {}" with the OS error, and as a failed
// equality assertion when reading the thread's stack attributes fails.
//
// The alternate stack: one private anonymous mapping of a page plus S
// bytes, the page made inaccessible (a guard for the signal stack itself).
// S is getauxval(AT_MINSIGSTKSZ) + 8192, at least sysconf(_SC_SIGSTKSZ),
// rounded up to a page.
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/ops/range.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

#include <signal.h>

namespace vesk::std::sys::pal::stack_overflow {

// sysconf(_SC_PAGESIZE), set by `init` (0 before).
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<usize> PAGE_SIZE;
// Whether `init` installed the handler for SIGSEGV or SIGBUS.
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> NEED_ALTSTACK;

class [[gnu::visibility("default")]] Handler {
public:
  static Handler null() { return Handler(nullptr, false); }
  Handler(Handler && other) noexcept : data_(other.data_) {
    other.data_ = nullptr;
    other.armed_ = false;
  }
  Handler& operator=(Handler&&) = delete;
  Handler(const Handler&) = delete;
  ~Handler();

  // The usable area of the alternate stack, or null.
  void* data() const { return data_; }

private:
  friend Handler make_handler(bool main_thread);
  Handler(void* data, bool armed) : data_(data), armed_(armed) {}

  void* data_;
  // Whether destruction unregisters the thread: set once NEED_ALTSTACK was
  // seen (a registration may then exist), cleared by a move.
  bool armed_;
};

[[gnu::visibility("default")]] void init();

[[gnu::visibility("default")]] Handler make_handler(bool main_thread);

void signal_handler(int signal, siginfo_t* info, void* context);

namespace thread_info {

struct ThreadInfo {
  u64 tid;
  Option<alloc::string::String> name;
  core::ops::Range guard_page_range;
};

// Registers or updates the calling thread with the guard range
// [start, end). Panics "internal error: entered unreachable code: the
// thread info setup logic isn't recursive" when re-entered on the thread.
[[gnu::visibility("default")]] void set_current_info(usize start, usize end);
// Removes the calling thread's entry, if any.
[[gnu::visibility("default")]] void delete_current_info();

// For tests: a copy of the calling thread's entry.
struct Snapshot {
  u64 tid;
  bool has_name;
  char name[64];
  usize guard_start, guard_end;
};
[[gnu::visibility("default")]] Option<Snapshot> current_info();

} // namespace thread_info

} // namespace vesk::std::sys::pal::stack_overflow

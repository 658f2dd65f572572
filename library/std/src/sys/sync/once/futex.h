// The raw one-time initialisation word: a state in the low two bits and a
// waiter bit, on which every thread that must wait sleeps.
//
//   3 NOT_RUN      nothing has completed and nobody runs an initialiser
//   2 POISONED     the last attempt panicked or was marked failed
//   1 IN_PROGRESS  one thread runs the initialiser
//   0 DONE         completed; final
//   bit 4 WAITERS  someone sleeps on the word (never together with DONE)
//
// DONE is the zero word, so the completed test is one acquiring load and a
// compare with zero, expanded at every use. A new Once holds NOT_RUN, which
// is a constant: statics of it are constant-initialised (their initial
// value sits in the data section; no code runs before main).
//
// `call` and `wait` are the slow paths, out of line and shared by every
// user: the initialiser arrives as an `Initializer` (a function pointer and
// its data), so nothing here is instantiated per call site. A panic in the
// initialiser leaves the word POISONED, wakes every sleeper and goes on to
// the caller. When poisoning is respected, a POISONED word panics "Once
// instance has previously been poisoned" at the `Location` given (the
// caller's, passed as a CallSite: the cheap form of a Location that a fast
// path can hand on without building anything). Calling a Once from inside its own initialiser is not
// detected: the caller sleeps for ever on its own run.
#pragma once

#include "core/src/panic/call_site.h"
#include "core/src/primitive/int.h"
#include "std/src/sys/sync/futex.h"

#include "core/src/sync/atomic.h"

namespace vesk::std::sync {
class OnceState;
} // namespace vesk::std::sync

namespace vesk::std::sys::sync {

namespace once {
inline constexpr u32 DONE = 0;
inline constexpr u32 IN_PROGRESS = 1;
inline constexpr u32 POISONED = 2;
inline constexpr u32 NOT_RUN = 3;
inline constexpr u32 STATE_MASK = 0b11;
inline constexpr u32 WAITERS = u32{1} << 4;
} // namespace once

// What `call` runs: `call(data, state)`.
struct Initializer {
  void (*call)(void* data, ::vesk::std::sync::OnceState& state);
  void* data;
};

// The state when no thread runs an initialiser; a Once dropped or examined
// under exclusive access is never in progress.
enum class ExclusiveState : u8 { Incomplete, Poisoned, Complete };

class Once {
public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  bool is_completed() const {
    return state_and_waiters_.load(::vesk::core::sync::atomic::memory_order_acquire) == once::DONE;
  }

  // Runs `initializer` unless the Once has completed; see the header.
  [[gnu::visibility("default")]] void call(bool ignore_poisoning, Initializer initializer,
                                           core::panic::CallSite caller);
  // Returns once the word is DONE; with poisoning respected, a POISONED
  // word panics instead.
  [[gnu::visibility("default")]] void wait(bool ignore_poisoning, core::panic::CallSite caller);

  // For owners with exclusive access (destruction). An IN_PROGRESS word
  // panics "internal error: entered unreachable code: invalid Once state".
  [[gnu::visibility("default")]] ExclusiveState state() const;

private:
  futex::Futex state_and_waiters_{once::NOT_RUN};
};

} // namespace vesk::std::sys::sync

#include "std/src/sys/sync/once/futex.h"

#include "core/src/panicking/panicking.h"
#include "std/src/sync/once_state.h"

namespace vesk::std::sys::sync {

using namespace once;

static_assert(::vesk::std::sync::OnceState::DONE_STATE == DONE);
static_assert(::vesk::std::sync::OnceState::POISONED_STATE == POISONED);

namespace {

[[noreturn, gnu::cold]] void poisoned(core::panic::CallSite caller) {
  core::panicking::panic("Once instance has previously been poisoned", caller.location());
}

// Alive while an initialiser runs. Its destructor ends the run, on a normal
// return and while a panic unwinds alike: it stores the outcome (POISONED
// unless the initialiser returned and kept its attempt) and wakes every
// sleeper if any queued.
class CompletionGuard {
public:
  explicit CompletionGuard(futex::Futex& word) : word_(word) {}
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;
  ~CompletionGuard() {
    // Release: what the initialiser wrote is visible to whoever sees DONE.
    // Acquire: the sleepers' queueing is seen before the wake is decided.
    if ((word_.exchange(set_state_on_drop_to, ::vesk::core::sync::atomic::memory_order_acq_rel) & WAITERS) != 0)
      futex::futex_wake_all(&word_);
  }
  u32 set_state_on_drop_to = POISONED;

private:
  futex::Futex& word_;
};

} // namespace

void Once::call(bool ignore_poisoning, Initializer initializer, core::panic::CallSite caller) {
  u32 word = state_and_waiters_.load(::vesk::core::sync::atomic::memory_order_acquire);
  while (true) {
    const u32 state = word & STATE_MASK;
    const u32 waiters = word & WAITERS;
    switch (state) {
    case DONE: return;
    case POISONED:
      if (!ignore_poisoning) poisoned(caller);
      [[fallthrough]];
    case NOT_RUN: {
      if (!state_and_waiters_.compare_exchange_weak(word, IN_PROGRESS | waiters,
                                                    ::vesk::core::sync::atomic::memory_order_acquire,
                                                    ::vesk::core::sync::atomic::memory_order_acquire))
        continue;
      CompletionGuard guard(state_and_waiters_);
      ::vesk::std::sync::OnceState once_state(state == POISONED);
      initializer.call(initializer.data, once_state);
      guard.set_state_on_drop_to = once_state.set_state_on_drop_to_;
      return;
    }
    default: // IN_PROGRESS
      if (waiters == 0) {
        if (!state_and_waiters_.compare_exchange_weak(word, IN_PROGRESS | WAITERS,
                                                      ::vesk::core::sync::atomic::memory_order_relaxed,
                                                      ::vesk::core::sync::atomic::memory_order_acquire))
          continue;
      }
      (void)futex::futex_wait(&state_and_waiters_, IN_PROGRESS | WAITERS, None);
      word = state_and_waiters_.load(::vesk::core::sync::atomic::memory_order_acquire);
      break;
    }
  }
}

void Once::wait(bool ignore_poisoning, core::panic::CallSite caller) {
  u32 word = state_and_waiters_.load(::vesk::core::sync::atomic::memory_order_acquire);
  while (true) {
    const u32 state = word & STATE_MASK;
    if (state == DONE) return;
    if (state == POISONED && !ignore_poisoning) poisoned(caller);
    if ((word & WAITERS) == 0) {
      // Queue from the bare state only; a failed compare looks again.
      if (!state_and_waiters_.compare_exchange_weak(word, state | WAITERS,
                                                    ::vesk::core::sync::atomic::memory_order_relaxed,
                                                    ::vesk::core::sync::atomic::memory_order_acquire))
        continue;
    }
    (void)futex::futex_wait(&state_and_waiters_, state | WAITERS, None);
    word = state_and_waiters_.load(::vesk::core::sync::atomic::memory_order_acquire);
  }
}

ExclusiveState Once::state() const {
  switch (state_and_waiters_.load(::vesk::core::sync::atomic::memory_order_acquire) & STATE_MASK) {
  case DONE: return ExclusiveState::Complete;
  case POISONED: return ExclusiveState::Poisoned;
  case NOT_RUN: return ExclusiveState::Incomplete;
  default:
    core::panicking::panic("internal error: entered unreachable code: invalid Once state",
                           core::panic::Location::caller());
  }
}

} // namespace vesk::std::sys::sync

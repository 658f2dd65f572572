// OnceState: what a forcing initialiser of a Once learns about its run.
//
// `is_poisoned()` says whether an earlier attempt panicked or was marked
// failed. `poison()` marks this attempt failed: when the initialiser
// returns, the Once goes back to poisoned instead of completing, and the
// next forcing caller runs its own initialiser (OnceLock uses this for an
// initialiser that returned an error). Debug: "OnceState { poisoned: false }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"

namespace vesk::std::sys::sync {
class Once;
} // namespace vesk::std::sys::sync

namespace vesk::std::sync {

class OnceState {
public:
  bool is_poisoned() const { return poisoned_; }
  void poison() { set_state_on_drop_to_ = POISONED_STATE; }

  // The values of the Once word (sys/sync/once/futex.h) this state stores.
  static constexpr u32 DONE_STATE = 0;
  static constexpr u32 POISONED_STATE = 2;

private:
  friend class sys::sync::Once;

  explicit OnceState(bool poisoned) : poisoned_(poisoned) {}

  bool poisoned_;
  u32 set_state_on_drop_to_ = DONE_STATE;
};

} // namespace vesk::std::sync

namespace vesk::core::fmt {
template <> struct Debug<std::sync::OnceState> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::OnceState& state, Formatter& f);
};
} // namespace vesk::core::fmt

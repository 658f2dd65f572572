/*
 * Debug output for the Once types: OnceState shows its poisoned flag, while Once prints no state,
 * only that fields are left out.
 */
#include "std/src/sync/once.h"

#include "core/src/fmt/builders.h"

namespace vesk::core::fmt {

Result Debug<std::sync::OnceState>::fmt(const std::sync::OnceState& state, Formatter& f) {
  const bool poisoned = state.is_poisoned();
  return f.debug_struct("OnceState").field("poisoned", poisoned).finish();
}

Result Debug<std::sync::Once>::fmt(const std::sync::Once&, Formatter& f) {
  return f.debug_struct("Once").finish_non_exhaustive();
}

} // namespace vesk::core::fmt

/*
 * Fixed texts behind Display and Debug of the lock errors, kept outside the templates so that one
 * copy serves every guard type.
 */
#include "std/src/sync/poison/poison.h"

#include "core/src/fmt/builders.h"

namespace vesk::std::sync::poison::detail {

core::fmt::Result write_poisoned(core::fmt::Formatter& f) {
  return f.write_str("poisoned lock: another task failed inside");
}

core::fmt::Result debug_poison_error(core::fmt::Formatter& f) {
  return f.debug_struct("PoisonError").finish_non_exhaustive();
}

core::fmt::Result write_would_block(core::fmt::Formatter& f) {
  return f.write_str("try_lock failed because the operation would block");
}

// Only the case is passed in, so the guard inside a poisoned error is not printed.
core::fmt::Result debug_try_lock_error(bool would_block, core::fmt::Formatter& f) {
  if (would_block) return f.write_str("WouldBlock");
  return f.write_str("Poisoned(..)");
}

} // namespace vesk::std::sync::poison::detail

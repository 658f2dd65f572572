// The text forms of the lock types that are not templates.
#include "core/src/fmt/builders.h"
#include "std/src/sync/nonpoison/condvar.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/sync/poison/condvar.h"

namespace vesk::core::fmt {

// The condition variable is left unnamed because none of its state is read; the non-exhaustive
// ending tells the reader that fields were left out.
Result Debug<std::sync::poison::Condvar>::fmt(const std::sync::poison::Condvar&, Formatter& f) {
  return f.debug_struct("Condvar").finish_non_exhaustive();
}

// Gives the same text as the poison variant, so debug output does not tell the two types apart.
Result Debug<std::sync::nonpoison::Condvar>::fmt(const std::sync::nonpoison::Condvar&, Formatter& f) {
  return f.debug_struct("Condvar").finish_non_exhaustive();
}

Result Display<std::sync::nonpoison::WouldBlock>::fmt(const std::sync::nonpoison::WouldBlock&, Formatter& f) {
  return f.write_str("try_lock failed because the operation would block");
}

// Written with write_str, not with pad as the channel errors are.
Result Debug<std::sync::nonpoison::WouldBlock>::fmt(const std::sync::nonpoison::WouldBlock&, Formatter& f) {
  return f.write_str("WouldBlock");
}

} // namespace vesk::core::fmt

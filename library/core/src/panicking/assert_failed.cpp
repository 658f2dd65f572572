/*
 * Picks the operator text, then panics with one of two layouts, depending on whether the assertion
 * has its own message.
 */
#include "core/src/panicking/assert_failed.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::panicking {

void assert_failed_inner(AssertKind kind, fmt::DebugRef left, fmt::DebugRef right, const fmt::Arguments* message,
                         const panic::Location& location) {
  str::Str op = "==";
  if (kind == AssertKind::Ne) op = "!=";
  if (kind == AssertKind::Match) op = "matches";
  // No else is needed: panic_fmt does not return, so the dereference of message below is reached
  // only when it is non-null.
  if (message == nullptr)
    panic_fmt(format_args<"assertion `left {} right` failed\n  left: {:?}\n right: {:?}">(op, left, right), location);
  panic_fmt(format_args<"assertion `left {} right` failed: {}\n  left: {:?}\n right: {:?}">(op, *message, left, right),
            location);
}

} // namespace vesk::core::panicking

// The reporter of a shared-ownership counter that would overflow: a clone
// of an Arc whose strong count has passed the largest isize. Panics "Arc
// counter overflow"; cold, out of line, never returns, reports the
// Location it is given (the caller's) and allocates nothing. Arc's
// `clone`, `downgrade` and `Weak::upgrade` call it (sync/arc.h).
#pragma once

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic

namespace vesk::alloc::sync {

[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_arc_overflow(const core::panic::Location& location);

} // namespace vesk::alloc::sync

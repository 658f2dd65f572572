/*
 * Out-of-line parts of the raw lock: the overflow panic, and the id that lock and try_lock compare
 * with owner.
 */
#include "std/src/sync/reentrant_lock.h"

#include "core/src/panicking/panicking.h"
#include "std/src/thread/current.h"

namespace vesk::std::sync::detail {

void panic_lock_count_overflow(const Location& location) {
  core::panicking::panic("lock count overflow in reentrant mutex", location);
}

u64 current_thread_id() { return thread::current_id().as_u64(); }

} // namespace vesk::std::sync::detail

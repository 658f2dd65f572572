/*
 * Keeps the poisoned-lock panic out of line, so LazyLock's template instantiations share it.
 */
#include "std/src/sync/lazy_lock.h"

#include "core/src/panicking/panicking.h"

namespace vesk::std::sync::detail {

void panic_lazy_lock_poisoned(CallSite at) {
  core::panicking::panic("LazyLock instance has previously been poisoned", at.location());
}

} // namespace vesk::std::sync::detail

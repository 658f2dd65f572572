#include "std/src/sync/barrier.h"

#include "core/src/fmt/builders.h"

namespace vesk::std::sync {

BarrierWaitResult Barrier::wait() {
  auto counters = lock_.lock();
  const usize cycle = counters->cycle;
  counters->arrived += 1;
  if (counters->arrived < cycle_size_) {
    // The condition variable's counter is read before the mutex is
    // released, so the leader's notification cannot slip between.
    cvar_.wait_while(counters, [cycle](Counters& c) { return c.cycle == cycle; });
    return BarrierWaitResult(false);
  }
  counters->arrived = 0;
  counters->cycle = cycle + 1; // unsigned: wraps
  cvar_.notify_all();
  return BarrierWaitResult(true);
}

} // namespace vesk::std::sync

namespace vesk::core::fmt {

Result Debug<std::sync::Barrier>::fmt(const std::sync::Barrier&, Formatter& f) {
  return f.debug_struct("Barrier").finish_non_exhaustive();
}

Result Debug<std::sync::BarrierWaitResult>::fmt(const std::sync::BarrierWaitResult& result, Formatter& f) {
  const bool is_leader = result.is_leader();
  return f.debug_struct("BarrierWaitResult").field("is_leader", is_leader).finish();
}

} // namespace vesk::core::fmt

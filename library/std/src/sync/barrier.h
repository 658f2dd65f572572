// Barrier: lets a fixed number of threads meet before any of them goes on.
//
//   Barrier barrier(4);                 // shared by four threads
//   if (barrier.wait().is_leader()) ... // exactly one of each four
//
// Each `wait` blocks until `cycle_size` threads have called it in the
// current cycle; the thread that completes the cycle is the leader (its
// BarrierWaitResult says so), wakes the others and starts the next cycle,
// so one barrier serves any number of cycles. A barrier of size 0 or 1
// never blocks: every caller is the leader.
//
// Built on the non-poisoning Mutex and Condvar: a thread that panics while
// others wait leaves them waiting. Spurious wake-ups are harmless, because
// waiters wait for the cycle number to change. Nothing allocates; not
// movable. Debug: "Barrier { .. }", "BarrierWaitResult { is_leader: true }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"
#include "std/src/sync/nonpoison/condvar.h"
#include "std/src/sync/nonpoison/mutex.h"

namespace vesk::std::sync {

class BarrierWaitResult {
public:
  constexpr explicit BarrierWaitResult(bool is_leader) : is_leader_(is_leader) {}
  constexpr bool is_leader() const { return is_leader_; }

private:
  bool is_leader_;
};

class Barrier {
public:
  constexpr explicit Barrier(usize cycle_size) : cycle_size_(cycle_size) {}
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  [[gnu::visibility("default")]] BarrierWaitResult wait();

private:
  struct Counters {
    usize arrived = 0; // threads arrived in the current cycle
    usize cycle = 0;   // the cycle number; wraps
  };

  nonpoison::Mutex<Counters> lock_;
  nonpoison::Condvar cvar_;
  usize cycle_size_;
};

} // namespace vesk::std::sync

namespace vesk::core::fmt {
template <> struct Debug<std::sync::Barrier> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::Barrier&, Formatter& f);
};
template <> struct Debug<std::sync::BarrierWaitResult> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::BarrierWaitResult& result, Formatter& f);
};
} // namespace vesk::core::fmt

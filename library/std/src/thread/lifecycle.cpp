#include "std/src/thread/lifecycle.h"

#include "core/src/sync/atomic.h"

namespace vesk::std::thread::lifecycle {

namespace {

// 0 until the first spawn without a stack size.
constinit core::sync::atomic::Atomic<usize> MIN{0};

constexpr usize DEFAULT_MIN_STACK_SIZE = usize{2} * 1024 * 1024;

} // namespace

usize default_stack_size() {
  const usize cached = MIN.load(core::sync::atomic::memory_order_relaxed);
  if (cached != 0) return cached;
  // A fixed size for now; a per-process override would be computed here,
  // once.
  MIN.store(DEFAULT_MIN_STACK_SIZE, core::sync::atomic::memory_order_relaxed);
  return DEFAULT_MIN_STACK_SIZE;
}

} // namespace vesk::std::thread::lifecycle

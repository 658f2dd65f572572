#include "std/src/thread/id.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

#include <limits>

namespace vesk::std::thread {

namespace {
constinit core::sync::atomic::Atomic<u64> COUNTER{0};

[[noreturn, gnu::cold]] void exhausted(const Location& at) {
  core::panicking::panic("failed to generate unique thread ID: bitspace exhausted", at);
}
} // namespace

namespace detail {
core::sync::atomic::Atomic<u64>& thread_id_counter() { return COUNTER; }
} // namespace detail

ThreadId ThreadId::allocate(Location at) {
  // Relaxed is enough: the ids only need to be distinct, and the
  // compare-and-swap gives every caller a different one.
  u64 last = COUNTER.load(core::sync::atomic::memory_order_relaxed);
  for (;;) {
    if (last == ::std::numeric_limits<u64>::max()) exhausted(at);
    if (COUNTER.compare_exchange_weak(last, last + 1, core::sync::atomic::memory_order_relaxed))
      return ThreadId(last + 1);
  }
}

} // namespace vesk::std::thread

namespace vesk::core::fmt {

Result Debug<std::thread::ThreadId>::fmt(const std::thread::ThreadId& id, Formatter& f) {
  const u64 value = id.as_u64();
  return f.debug_tuple_field1_finish("ThreadId", DebugRef(value));
}

} // namespace vesk::core::fmt

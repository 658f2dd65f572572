// ThreadId: the identity of a thread, unique for the life of the process.
//
// Ids are handed out from one process-wide counter, starting at 1, and are
// never reused; the 64-bit counter cannot realistically run out, but if it
// does `allocate` panics "failed to generate unique thread ID: bitspace
// exhausted". Debug prints a tuple struct: ThreadId(1). Nothing allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

namespace vesk::std::thread {

class [[gnu::visibility("default")]] ThreadId {
public:
  // A fresh id.
  static ThreadId allocate(Location at = Location::caller());
  // The id with this number (which `as_u64` gave); never 0.
  static constexpr ThreadId from_u64(u64 value) { return ThreadId(value); }

  constexpr u64 as_u64() const { return value_; }
  friend constexpr bool operator==(ThreadId, ThreadId) = default;
  friend constexpr auto operator<=>(ThreadId, ThreadId) = default;

private:
  constexpr explicit ThreadId(u64 value) : value_(value) {}
  u64 value_;
};

namespace detail {
// The last id handed out (0 before the first). Tests move it to its end.
[[gnu::visibility("default")]] core::sync::atomic::Atomic<u64>& thread_id_counter();
} // namespace detail

} // namespace vesk::std::thread

namespace vesk::core::fmt {
template <> struct Debug<std::thread::ThreadId> {
  [[gnu::visibility("default")]] static Result fmt(const std::thread::ThreadId& id, Formatter& f);
};
} // namespace vesk::core::fmt

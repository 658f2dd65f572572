/*
 * Holds the out-of-line parts of the two clock types: the panics their operators end in on
 * overflow, and the Debug output.
 */
#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "std/src/time/instant.h"
#include "std/src/time/system_time.h"

namespace vesk::std::time {

namespace detail {

// Must not return: operator+ dereferences its empty Option right after this call. The += operator
// gets here too, as it is built on operator+.
void instant_add_overflow() {
  core::panicking::panic("overflow when adding duration to instant", core::panic::Location::caller());
}
void instant_sub_overflow() {
  core::panicking::panic("overflow when subtracting duration from instant", core::panic::Location::caller());
}
void system_time_add_overflow() {
  core::panicking::panic("overflow when adding duration to `SystemTime`", core::panic::Location::caller());
}
// Reached only from the operators; saturating_sub handles the same empty result by clamping to
// MIN.
void system_time_sub_overflow() {
  core::panicking::panic("overflow when subtracting duration from `SystemTime`", core::panic::Location::caller());
}

} // namespace detail

} // namespace vesk::std::time

namespace vesk::core::fmt {

Result Debug<std::time::Instant>::fmt(const std::time::Instant& instant, Formatter& f) {
  const std::time::Timespec& t = instant.as_timespec();
  return f.debug_struct_field2_finish("Instant", "tv_sec", DebugRef(t.tv_sec), "tv_nsec", DebugRef(t.tv_nsec));
}

// Prints the stored seconds and nanoseconds with no calendar conversion, so UNIX_EPOCH shows zero
// in both fields.
Result Debug<std::time::SystemTime>::fmt(const std::time::SystemTime& time, Formatter& f) {
  const std::time::Timespec& t = time.as_timespec();
  return f.debug_struct_field2_finish("SystemTime", "tv_sec", DebugRef(t.tv_sec), "tv_nsec", DebugRef(t.tv_nsec));
}

// The gap goes through Duration's own Debug, so 1500 ms reads as 1.5s and not as separate fields.
Result Debug<std::time::SystemTimeError>::fmt(const std::time::SystemTimeError& error, Formatter& f) {
  const Duration duration = error.duration();
  return f.debug_tuple_field1_finish("SystemTimeError", DebugRef(duration));
}

} // namespace vesk::core::fmt

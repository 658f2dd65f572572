/*
 * Holds the panics that the storage templates raise out of line, and the two text forms of
 * AccessError.
 */
#include "std/src/sys/thread_local/storage.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"

namespace vesk::std::sys::thread_locals {

void panic_access_error(const Location& location) {
  // `{:?}` selects the Debug form, so the message ends in "AccessError", not "already destroyed".
  const AccessError error;
  core::panicking::panic_fmt(
      format_args<"cannot access a Thread Local Storage value during or after destruction: {:?}">(error), location);
}

// Reached from `get_or_init` and `store` while the slot is INITIALIZING; when the panic unwinds
// through the outer `get_or_init`, its Reset makes the slot UNINITIALIZED again.
void panic_reentrant_init(const Location& location) {
  core::panicking::panic("thread-local value accessed during its own initialisation", location);
}

} // namespace vesk::std::sys::thread_locals

namespace vesk::core::fmt {

Result Display<std::sys::thread_locals::AccessError>::fmt(const std::sys::thread_locals::AccessError&, Formatter& f) {
  return f.write_str("already destroyed");
}

Result Debug<std::sys::thread_locals::AccessError>::fmt(const std::sys::thread_locals::AccessError&, Formatter& f) {
  return f.write_str("AccessError");
}

} // namespace vesk::core::fmt

// Output capture: a per-thread sink that takes the thread's standard output
// and standard error prints (and its panic report) in place of the real
// streams, for test harnesses.
//
//   auto sink = LocalStream::make();
//   Option<LocalStream> old = set_output_capture(sink.clone());
//   ...   // this thread's print, eprint and panic report land in *sink
//   (void)set_output_capture(::std::move(old));
//
// A sink is a shared byte vector behind a poisoning Mutex (LocalStream),
// so the harness keeps a clone and reads what was captured. Each thread has
// its own slot; other threads keep printing to the real streams.
//
// - `set_output_capture(sink)`: installs `sink` (none removes the capture)
//   and returns this thread's previous one. Once the thread's local storage
//   is destroyed it drops `sink` and panics "cannot access a Thread Local
//   Storage value during or after destruction: AccessError".
// - `try_set_output_capture(sink)`: the same, with the AccessError as a
//   value instead of the panic.
// - OUTPUT_CAPTURE_USED becomes true, for good, when a sink is first
//   installed; until then a print pays one relaxed load for the capture.
//
// While a print formats into the sink, the slot is empty: a print made by
// that formatting (a Display that prints) goes to the real stream. The sink
// goes back into the slot afterwards, also when the formatting panics.
#pragma once

#include "alloc/src/sync/arc.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/arguments.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/sync/atomic.h"
#include "std/src/sync/poison/mutex.h"
#include "std/src/sys/thread_local/storage.h"

namespace vesk::std::io {

using LocalStream = alloc::sync::Arc<sync::poison::Mutex<alloc::vec::Vec<u8>>>;

[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> OUTPUT_CAPTURE_USED;

[[gnu::visibility("default")]] Option<LocalStream>
set_output_capture(Option<LocalStream> sink, core::panic::Location at = core::panic::Location::caller());
[[gnu::visibility("default")]] core::result::Result<Option<LocalStream>, sys::thread_locals::AccessError>
try_set_output_capture(Option<LocalStream> sink);

namespace detail {
// Formats `args` into this thread's sink; false, doing nothing, when the
// thread has none (or its local storage is gone).
[[gnu::visibility("default")]] bool print_to_capture(core::fmt::Arguments args);
} // namespace detail

inline bool print_to_buffer_if_capture_used(core::fmt::Arguments args) {
  if (!OUTPUT_CAPTURE_USED.load(core::sync::atomic::memory_order_relaxed)) [[likely]]
    return false;
  return detail::print_to_capture(args);
}

} // namespace vesk::std::io

/// \file
/// vesk/panic.h: panics as a C++ program meets them.
///
/// A broken contract panics: the report (thread, the caller's file and line,
/// the message) goes to standard error and the panic unwinds through the
/// frames above it, running their destructors, C++ frames included, up to a
/// catch point. `panic::catch_unwind(f)` is one: it returns f's result, or
/// the panic's payload as the error. A panic that no catch point stops ends
/// the process, and so does a C++ `catch (...)` that swallows one: to a C++
/// program a panic is a foreign exception that must be let through.
///
/// The report is written by the panic hook. `panic::set_hook(f)` installs
/// any callable taking a `const PanicHookInfo&` (its Display is
/// "panicked at <location>:\n<message>"); `panic::take_hook()` removes it
/// and hands it back, or hands back the default report as a hook value.
/// Hooks run on the panicking thread, several at once when several threads
/// panic, so they must be safe to call concurrently. Changing the hook from
/// inside a hook (or anywhere while the thread panics) panics, which inside
/// a hook aborts the process. `panic::default_hook(info)` is the default
/// report, for a custom hook that wants to add to it. Environment variable
/// VESK_BACKTRACE ("0" off, "full", anything else short) chooses the
/// backtrace style once per process, unless `set_backtrace_style` did.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/panic/location_display.h"
#include "core/src/panicking/assert_failed.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/backtrace_style.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panic/panic_hook_info.h"
#include "std/src/panicking/hook.h"
#include "std/src/panicking/panicking.h"
#include "vesk/rtti.h"

namespace vesk::panic {
using ::vesk::core::panic::Location;
using ::vesk::std::panic::abort_on_unwind;
using ::vesk::std::panic::catch_unwind;
using ::vesk::std::panic::get_backtrace_style;
using ::vesk::std::panic::PanicBacktraceStyle;
using ::vesk::std::panic::PanicHookInfo;
using ::vesk::std::panic::Payload;
using ::vesk::std::panic::payload_as_str;
using ::vesk::std::panic::set_backtrace_style;
using ::vesk::std::panicking::default_hook;
using ::vesk::std::panicking::Hook;
using ::vesk::std::panicking::resume_unwind;
using ::vesk::std::panicking::set_hook;
using ::vesk::std::panicking::take_hook;
} // namespace vesk::panic

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

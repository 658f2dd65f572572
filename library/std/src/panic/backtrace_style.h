// The backtrace style of panic and allocation-failure reports.
//
// Decided once per process from the environment variable VESK_BACKTRACE
// (exactly "full": Full; exactly "0": Off; any other value, the empty one
// included: Short; not set: Off) and cached, unless `set_backtrace_style`
// fixes it first or later. The result is optional: none means neither a
// backtrace nor the note on how to get one; this platform always has a
// style.
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

namespace vesk::std::panic {

enum class PanicBacktraceStyle : u8 { Short = 0, Full = 1, Off = 2 };

[[gnu::visibility("default")]] Option<PanicBacktraceStyle> get_backtrace_style();
// Overrides the environment for every later report.
[[gnu::visibility("default")]] void set_backtrace_style(PanicBacktraceStyle style);

} // namespace vesk::std::panic

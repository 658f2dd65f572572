// PanicHookInfo: what a panic hook is told about a panic: the payload, the
// location, whether it may unwind, and whether to suppress the backtrace.
// Its Display is "panicked at <location>" and, for a text payload (a static
// string or a String), ":\n" and the text.
#pragma once

#include "core/src/any/type_id.h"
#include "core/src/fmt/formatter.h"
#include "core/src/panic/location.h"

namespace vesk::std::panic {

struct PanicHookInfo {
  core::any::AnyRef payload;
  const Location* location;
  bool can_unwind;
  bool force_no_backtrace;
};

// The text of a static string or String payload, else "Box<dyn Any>".
[[gnu::visibility("default")]] Str payload_as_str(core::any::AnyRef payload);

} // namespace vesk::std::panic

namespace vesk::core::fmt {
template <> struct Display<std::panic::PanicHookInfo> {
  [[gnu::visibility("default")]] static Result fmt(const std::panic::PanicHookInfo& info, Formatter& f);
};
} // namespace vesk::core::fmt

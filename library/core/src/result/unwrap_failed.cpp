#include "core/src/result/unwrap_failed.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::result {

namespace {
// An erased value with its Debug function, formattable as one argument.
struct ErasedDebug {
  const void* value;
  ErasedDebugFn debug;
};
} // namespace

} // namespace vesk::core::result

namespace vesk::core::fmt {
template <> struct Debug<result::ErasedDebug> {
  static Result fmt(const result::ErasedDebug& erased, Formatter& f) { return erased.debug(erased.value, f); }
};
} // namespace vesk::core::fmt

namespace vesk::core::result {

Result<void, fmt::Error> debug_unit(const void*, fmt::Formatter& formatter) { return formatter.write_str("()"); }

void unwrap_failed(str::Str message, const void* error, ErasedDebugFn error_debug, const panic::Location& location) {
  // A held type without a Debug form (reachable through the checked
  // `value()` and `error()`) is reported by the message alone.
  if (error_debug == nullptr) panicking::panic_fmt(format_args<"{}">(message), location);
  panicking::panic_fmt(format_args<"{}: {:?}">(message, ErasedDebug{error, error_debug}), location);
}

} // namespace vesk::core::result

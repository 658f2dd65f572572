/*
 * Turns an empty option into a panic at the location passed in.
 */
#include "core/src/option/unwrap_failed.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::option {

void unwrap_failed(const panic::Location& location) {
  panicking::panic("called `Option::unwrap()` on a `None` value", location);
}

void expect_failed(str::Str message, const panic::Location& location) {
  // The message is an argument of "{}", not the format itself, so braces in it print literally.
  panicking::panic_fmt(format_args<"{}">(message), location);
}

} // namespace vesk::core::option

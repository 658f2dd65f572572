// Display of the panic types: a Location is "file:line:column", with no
// width or fill applied; a PanicInfo is "panicked at <location>:\n" and the
// formatted message. Debug of a Location is the structure
// Location { file: "...", line: N, column: N }.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::fmt {

template <> struct Display<panic::Location> {
  [[gnu::visibility("default")]] static Result fmt(const panic::Location& location, Formatter& f);
};
template <> struct Debug<panic::Location> {
  [[gnu::visibility("default")]] static Result fmt(const panic::Location& location, Formatter& f);
};
template <> struct Display<panic::PanicInfo> {
  [[gnu::visibility("default")]] static Result fmt(const panic::PanicInfo& info, Formatter& f);
};

} // namespace vesk::core::fmt

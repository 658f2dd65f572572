// Display of Location: "file:line:column", with no width or fill applied.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/panic/location.h"

namespace vesk::core::fmt {

template <> struct Display<panic::Location> {
  [[gnu::visibility("default")]] static Result fmt(const panic::Location& location, Formatter& f);
};

} // namespace vesk::core::fmt

/*
 * Passes each field to the struct builder as a DebugRef, so file, line and column are each written
 * by their own Debug.
 */
#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location_display.h"

namespace vesk::core::fmt {

Result Debug<panic::Location>::fmt(const panic::Location& location, Formatter& f) {
  return f.debug_struct_field3_finish("Location", "file", DebugRef(location.file), "line", DebugRef(location.line),
                                      "column", DebugRef(location.column));
}

} // namespace vesk::core::fmt

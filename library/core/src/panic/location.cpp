/*
 * Orders source positions and writes the text of a position and of a whole panic report, which
 * embeds the position through its own Display.
 */
#include "core/src/panic/location.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location_display.h"

namespace vesk::core::panic {

int Location::compare(const Location& other) const {
  if (const int by_file = file.compare(other.file); by_file != 0) return by_file;
  if (line != other.line) return line < other.line ? -1 : 1;
  if (column != other.column) return column < other.column ? -1 : 1;
  return 0;
}

} // namespace vesk::core::panic

namespace vesk::core::fmt {

Result Display<panic::Location>::fmt(const panic::Location& location, Formatter& f) {
  return f.write_fmt(format_args<"{}:{}:{}">(location.file, location.line, location.column));
}

} // namespace vesk::core::fmt

namespace vesk::core::fmt {

Result Display<panic::PanicInfo>::fmt(const panic::PanicInfo& info, Formatter& f) {
  // Both members are dereferenced without a test, so the info must carry a location and a message.
  return f.write_fmt(format_args<"panicked at {}:\n{}">(*info.location, *info.message));
}

} // namespace vesk::core::fmt

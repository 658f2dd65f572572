#include "core/src/panic/location.h"

namespace vesk::core::panic {

int Location::compare(const Location& other) const {
  if (const int by_file = file.compare(other.file); by_file != 0) return by_file;
  if (line != other.line) return line < other.line ? -1 : 1;
  if (column != other.column) return column < other.column ? -1 : 1;
  return 0;
}

} // namespace vesk::core::panic

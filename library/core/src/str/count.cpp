#include "core/src/str/count.h"

namespace vesk::core::str {

// FIXME: provisional bytewise count; the word-at-a-time count replaces it.
usize count_chars(Str text) {
  usize count = 0;
  for (const u8 byte : text)
    if (static_cast<signed char>(byte) >= -0x40) ++count;
  return count;
}

} // namespace vesk::core::str

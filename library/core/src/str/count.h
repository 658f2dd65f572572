// Counting the characters of UTF-8 text without decoding it.
#pragma once

#include "core/src/str/str.h"

namespace vesk::core::str {

// The number of characters of `text`: the bytes that are not continuation
// bytes (0x80 to 0xBF). Texts of 32 bytes or more are counted a word at a
// time.
[[gnu::visibility("default")]] usize count_chars(Str text);

} // namespace vesk::core::str

// Counting the characters of UTF-8 text without decoding it.
//
// A character starts at every byte that is not a continuation byte (0x80 to
// 0xBF), so counting those counts the characters of valid text. Nothing here
// allocates; the word-at-a-time count reads whole aligned 8-byte words that
// lie inside the text, never beyond it.
#pragma once

#include "core/src/str/str.h"

namespace vesk::core::str {

// The number of characters of `text`. Texts of 32 bytes or more are counted
// a word at a time, shorter ones byte by byte.
[[gnu::visibility("default")]] usize count_chars(Str text);

namespace detail {
// The word-at-a-time count. Correct for any length; it falls back to the
// bytewise count when the text holds no whole aligned word.
[[gnu::visibility("default")]] usize do_count_chars(Str text);
// The bytewise count, four bytes per step.
[[gnu::visibility("default")]] usize char_count_general_case(const u8* bytes, usize length);
} // namespace detail

} // namespace vesk::core::str

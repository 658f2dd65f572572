// Replacing every occurrence of a text or a character with another text.
//
// Each result is a new String; the input is borrowed. Occurrences are the
// leftmost non-overlapping matches ("aa" in "aaa" is replaced once, at 0).
// An empty `from` matches at every character boundary, so replacing "" with
// "-" in "ab" gives "-a-b-". The String grows as pieces are appended; an
// allocation failure goes to the allocation-failure handler.
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/char/char.h"
#include "core/src/str/str.h"

namespace vesk::alloc::str {

// `text` with every occurrence of `from` replaced by `to`.
[[gnu::visibility("default")]] string::String replace(Str text, Str from, Str to);
[[gnu::visibility("default")]] string::String replace(Str text, Char from, Str to);
// The same for the first `count` occurrences only.
[[gnu::visibility("default")]] string::String replacen(Str text, Str from, Str to, usize count);
[[gnu::visibility("default")]] string::String replacen(Str text, Char from, Str to, usize count);

} // namespace vesk::alloc::str

// Finding a text or a character in a text: contains, find and rfind.
//
// Positions are byte indices of character boundaries. An empty needle is
// found at 0 forwards and at the end backwards. A text needle of one byte
// uses the byte search (slice/memchr.h); one of 2 to 32 bytes the
// vectorised probe (pattern/contains.h) when it has a second byte unlike
// its first, and the Two-Way searcher otherwise; longer ones Two-Way.
// A character needle uses CharFinder. Nothing allocates or panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

// True when `needle` occurs in `haystack`.
[[gnu::visibility("default")]] bool contains(Str haystack, Str needle);
[[gnu::visibility("default")]] bool contains(Str haystack, character::Char needle);

// The start of the first occurrence, or none.
[[gnu::visibility("default")]] option::Option<usize> find(Str haystack, Str needle);
[[gnu::visibility("default")]] option::Option<usize> find(Str haystack, character::Char needle);

// The start of the last occurrence, or none.
[[gnu::visibility("default")]] option::Option<usize> rfind(Str haystack, Str needle);
[[gnu::visibility("default")]] option::Option<usize> rfind(Str haystack, character::Char needle);

} // namespace vesk::core::str

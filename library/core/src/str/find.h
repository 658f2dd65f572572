// Finding a text or a character in a text: contains, find and rfind.
//
// Positions are byte indices of character boundaries. An empty needle is
// found at 0 forwards and at the end backwards. Forwards, a text needle of
// one byte uses the byte search (slice/memchr.h), longer ones the
// vectorised probe and the Two-Way searcher as pattern/contains.h says;
// backwards, the byte search or Two-Way. An ASCII character needle uses
// the byte search, others CharFinder. Nothing allocates or panics.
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

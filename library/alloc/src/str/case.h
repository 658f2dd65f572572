// Case conversion of whole strings into new Strings.
//
// Each conversion allocates one String with capacity equal to the input's
// length (it grows when a mapping is longer than its input) and never fails
// otherwise: an allocation failure goes to the allocation-failure handler.
// The input is borrowed. Lowercasing applies the final-sigma rule to every
// capital sigma (U+03A3); no language-specific rule is applied.
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/char/char.h"
#include "core/src/str/str.h"

namespace vesk::alloc::str {

// The full lowercase mapping of every character; U+03A3 becomes final
// sigma (U+03C2) where `map_uppercase_sigma` says so.
[[gnu::visibility("default")]] string::String to_lowercase(Str text);
// The full uppercase mapping of every character (ß becomes SS).
[[gnu::visibility("default")]] string::String to_uppercase(Str text);
// The full case folding of every character, without normalization.
[[gnu::visibility("default")]] string::String to_casefold_unnormalized(Str text);
// `word` as a titlecased word: the characters before the first cased one
// unchanged, that one by its titlecase mapping, every later one by its
// lowercase mapping (with the final-sigma rule).
[[gnu::visibility("default")]] string::String word_to_titlecase(Str word);

// The lowercase form of the capital sigma that starts at byte `position`
// of `text`: U+03C2 (final sigma) when a cased character precedes it and
// none follows it, skipping case-ignorable characters either way; U+03C3
// otherwise. `position` must be where `text` holds a U+03A3.
[[gnu::visibility("default")]] Char map_uppercase_sigma(Str text, usize position);

} // namespace vesk::alloc::str

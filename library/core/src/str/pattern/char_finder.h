// CharFinder: every occurrence of one character in a text, from either end.
//
// The search looks for the last byte of the character's UTF-8 encoding with
// the byte search (slice/memchr.h) and compares the whole encoding at each
// hit, so a multi-byte character is found only where it starts on a
// boundary: its last byte inside a different character never matches. The
// two fingers close in from both ends, so forward and backward steps may be
// mixed and never report a match twice. Borrows the haystack; nothing
// allocates or panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/str/pattern/search_step.h"
#include "core/src/str/str.h"

namespace vesk::core::str::pattern {

class [[gnu::visibility("default")]] CharFinder {
public:
  CharFinder(Str haystack, character::Char needle);

  Str haystack() const { return haystack_; }

  // One character forwards (backwards): a Match or a Reject of it, or Done
  // once the fingers meet.
  SearchStep next();
  SearchStep next_back();
  // The next match forwards (backwards), or none.
  option::Option<SearchMatch> next_match();
  option::Option<SearchMatch> next_match_back();

private:
  Str haystack_;
  // Unsearched bytes are [finger_, finger_back_).
  usize finger_;
  usize finger_back_;
  character::Char needle_;
  u8 utf8_encoded_[4];
  u8 utf8_size_;
};

} // namespace vesk::core::str::pattern

namespace vesk {
using core::str::pattern::CharFinder;
} // namespace vesk

/*
 * Trims whole copies of a text, or white space, by moving a byte offset inwards and returning a
 * view of what remains. The Str members forward to the free functions.
 */
#include "core/src/str/trim.h"

namespace vesk::core::str {

Str trim_start_matches(Str text, Str prefix) {
  // An empty prefix would match without advancing `start`, so the loop would never end.
  if (prefix.is_empty()) return text;
  usize start = 0;
  // `start` never passes the length, so the subtraction cannot wrap. "ababa" without "ab" moves 0,
  // 2, 4 and leaves "a".
  while (text.len() - start >= prefix.len() && __builtin_memcmp(text.data() + start, prefix.data(), prefix.len()) == 0)
    start += prefix.len();
  return detail::sub_str(text, start, text.len());
}

Str trim_end_matches(Str text, Str suffix) {
  if (suffix.is_empty()) return text;
  usize end = text.len();
  // The length test comes first, keeping the compared bytes inside the text.
  while (end >= suffix.len() && __builtin_memcmp(text.data() + end - suffix.len(), suffix.data(), suffix.len()) == 0)
    end -= suffix.len();
  return detail::sub_str(text, 0, end);
}

Str trim(Str text) { return trim_matches(text, character::is_whitespace); }
Str trim_start(Str text) { return trim_start_matches(text, character::is_whitespace); }
Str trim_end(Str text) { return trim_end_matches(text, character::is_whitespace); }

bool Str::starts_with(Str prefix) const { return str::starts_with(*this, prefix); }
bool Str::ends_with(Str suffix) const { return str::ends_with(*this, suffix); }
Str Str::trim() const { return str::trim(*this); }
Str Str::trim_start() const { return str::trim_start(*this); }
Str Str::trim_end() const { return str::trim_end(*this); }
Str Str::trim_start_matches(Str prefix) const { return str::trim_start_matches(*this, prefix); }
Str Str::trim_end_matches(Str suffix) const { return str::trim_end_matches(*this, suffix); }

} // namespace vesk::core::str

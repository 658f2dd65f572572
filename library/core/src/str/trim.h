// Prefixes, suffixes and trimming.
//
// - `starts_with`/`ends_with` and `strip_prefix`/`strip_suffix` (the rest
//   after one occurrence of the affix, or none when it is not there).
// - `trim_matches(text, predicate)` removes the characters the predicate
//   accepts from both ends; `trim_start_matches`/`trim_end_matches` from
//   one. With a character they remove that character; with a text, every
//   repetition of it at that end ("xx" from "xxxab" leaves "xab"; an empty
//   text removes nothing).
// - `trim`, `trim_start`, `trim_end`: the same with White_Space.
// Every result is a sub-view of the text; nothing allocates or panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/char/methods.h"
#include "core/src/option/option.h"
#include "core/src/str/str.h"
#include "core/src/str/validations.h"

#include <type_traits>

namespace vesk::core::str {

namespace detail {
// The bytes [start, end) of `text`; both must be boundaries.
inline Str sub_str(Str text, usize start, usize end) {
  return Str::from_utf8_unchecked(text.data() + start, end - start);
}
// Decodes the character that ends at `at` and moves `at` to its start.
inline u32 previous_code_point(const u8*& at) {
  const u8* start = at - 1;
  while (utf8_is_cont_byte(*start)) --start;
  const u8* cursor = start;
  const u32 code = next_code_point(cursor);
  at = start;
  return code;
}
} // namespace detail

inline bool starts_with(Str text, Str prefix) {
  return prefix.len() <= text.len() && __builtin_memcmp(text.data(), prefix.data(), prefix.len()) == 0;
}
inline bool ends_with(Str text, Str suffix) {
  return suffix.len() <= text.len() &&
         __builtin_memcmp(text.data() + text.len() - suffix.len(), suffix.data(), suffix.len()) == 0;
}

// The text after `prefix`, or none when it does not start with it.
inline option::Option<Str> strip_prefix(Str text, Str prefix) {
  if (!starts_with(text, prefix)) return option::None;
  return detail::sub_str(text, prefix.len(), text.len());
}
// The text before `suffix`, or none when it does not end with it.
inline option::Option<Str> strip_suffix(Str text, Str suffix) {
  if (!ends_with(text, suffix)) return option::None;
  return detail::sub_str(text, 0, text.len() - suffix.len());
}

// Without the leading characters for which `matches(c)` is true.
template <class Predicate>
requires ::std::is_invocable_r_v<bool, Predicate&, character::Char> Str trim_start_matches(Str text,
                                                                                           Predicate&& matches) {
  const u8* at = text.begin();
  while (at != text.end()) {
    const u8* next = at;
    if (!matches(character::Char::from_u32_unchecked(next_code_point(next)))) break;
    at = next;
  }
  return Str::from_utf8_unchecked(at, static_cast<usize>(text.end() - at));
}
// Without the trailing characters for which `matches(c)` is true.
template <class Predicate>
requires ::std::is_invocable_r_v<bool, Predicate&, character::Char> Str trim_end_matches(Str text,
                                                                                         Predicate&& matches) {
  const u8* at = text.end();
  while (at != text.begin()) {
    const u8* previous = at;
    if (!matches(character::Char::from_u32_unchecked(detail::previous_code_point(previous)))) break;
    at = previous;
  }
  return Str::from_utf8_unchecked(text.begin(), static_cast<usize>(at - text.begin()));
}
// Without either.
template <class Predicate>
requires ::std::is_invocable_r_v<bool, Predicate&, character::Char> Str trim_matches(Str text, Predicate&& matches) {
  return trim_end_matches(trim_start_matches(text, matches), matches);
}

inline Str trim_start_matches(Str text, character::Char c) {
  return trim_start_matches(text, [c](character::Char x) { return x == c; });
}
inline Str trim_end_matches(Str text, character::Char c) {
  return trim_end_matches(text, [c](character::Char x) { return x == c; });
}
inline Str trim_matches(Str text, character::Char c) {
  return trim_matches(text, [c](character::Char x) { return x == c; });
}

// Without every leading (trailing) repetition of `prefix` (`suffix`).
[[gnu::visibility("default")]] Str trim_start_matches(Str text, Str prefix);
[[gnu::visibility("default")]] Str trim_end_matches(Str text, Str suffix);

// Without leading and trailing White_Space.
[[gnu::visibility("default")]] Str trim(Str text);
[[gnu::visibility("default")]] Str trim_start(Str text);
[[gnu::visibility("default")]] Str trim_end(Str text);

} // namespace vesk::core::str

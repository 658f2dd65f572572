/*
 * Answers whether and where a text or a character occurs in another text. Forward text searches
 * end in find_first, and backward ones in a StrSearcher built for that one call. The byte-level
 * searches report a miss as the haystack's length; the detail functions turn that, or an empty
 * Option, into NOT_FOUND.
 */
#include "core/src/str/find.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/pattern/char_finder.h"
#include "core/src/str/pattern/contains.h"
#include "core/src/str/pattern/str_searcher.h"

namespace vesk::core::str {

bool contains(Str haystack, Str needle) { return pattern::is_contained_in(needle, haystack); }

bool contains(Str haystack, character::Char needle) {
  // An ASCII byte never occurs inside a multi-byte UTF-8 sequence, so a byte hit is already a
  // whole character.
  if (needle.is_ascii())
    return slice::memchr_index(static_cast<u8>(needle.to_u32()), haystack.as_bytes()) != haystack.len();
  return pattern::CharFinder(haystack, needle).next_match().is_some();
}

namespace detail {

usize find_index(Str haystack, Str needle) {
  // A non-empty needle starts at the latest at haystack.len() - needle.len(), so the length itself
  // can stand for a miss.
  const usize index = pattern::detail::find_first(haystack.data(), haystack.len(), needle.data(), needle.len());
  // The empty needle is found at 0, also in the empty haystack.
  return index == haystack.len() && !needle.is_empty() ? NOT_FOUND : index;
}

usize find_index(Str haystack, const character::Char& needle) {
  if (needle.is_ascii()) {
    const usize index = slice::memchr_index(static_cast<u8>(needle.to_u32()), haystack.as_bytes());
    return index == haystack.len() ? NOT_FOUND : index;
  }
  const option::Option<pattern::SearchMatch> found = pattern::CharFinder(haystack, needle).next_match();
  return found.is_some() ? (*found).start : NOT_FOUND;
}

usize rfind_index(Str haystack, Str needle) {
  if (needle.is_empty()) return haystack.len();
  // A needle longer than the haystack cannot occur, so no searcher is set up for it.
  if (needle.len() > haystack.len()) return NOT_FOUND;
  pattern::StrSearcher searcher(haystack, needle);
  // The first match from the end is the last occurrence: "ab" in "abab" gives 2.
  const option::Option<pattern::SearchMatch> found = searcher.next_match_back();
  return found.is_some() ? (*found).start : NOT_FOUND;
}

usize rfind_index(Str haystack, const character::Char& needle) {
  const option::Option<pattern::SearchMatch> found = pattern::CharFinder(haystack, needle).next_match_back();
  return found.is_some() ? (*found).start : NOT_FOUND;
}

} // namespace detail

option::Option<usize> find(Str haystack, Str needle) { return haystack.find(needle); }
option::Option<usize> find(Str haystack, character::Char needle) { return haystack.find(needle); }
option::Option<usize> rfind(Str haystack, Str needle) { return haystack.rfind(needle); }
option::Option<usize> rfind(Str haystack, character::Char needle) { return haystack.rfind(needle); }

// The str:: qualifier is needed: a plain contains would name this member and hide the free
// functions.
bool Str::contains(Str needle) const { return str::contains(*this, needle); }
bool Str::contains(character::Char needle) const { return str::contains(*this, needle); }

} // namespace vesk::core::str

#include "core/src/str/find.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/pattern/char_finder.h"
#include "core/src/str/pattern/contains.h"
#include "core/src/str/pattern/str_searcher.h"

namespace vesk::core::str {

bool contains(Str haystack, Str needle) { return pattern::is_contained_in(needle, haystack); }

bool contains(Str haystack, character::Char needle) {
  if (needle.is_ascii()) return slice::memchr_index(static_cast<u8>(needle.to_u32()), haystack.as_bytes()) != haystack.len();
  return pattern::CharFinder(haystack, needle).next_match().is_some();
}

option::Option<usize> find(Str haystack, Str needle) {
  const usize n = needle.len();
  const usize h = haystack.len();
  if (n == 0) return usize{0};
  if (n > h) return option::None;
  if (n == 1) {
    const usize index = slice::memchr_index(needle.data()[0], haystack.as_bytes());
    if (index == h) return option::None;
    return index;
  }
  if (n <= pattern::detail::PROBE_MAX_NEEDLE) {
    // The probe reports the leftmost window, which is the searcher's first
    // match.
    const usize second = pattern::detail::probe_offset(needle.data(), n);
    if (second != 0) {
      const usize index = pattern::detail::probe_find(haystack.data(), h, needle.data(), n, second);
      if (index == h) return option::None;
      return index;
    }
  }
  pattern::StrSearcher searcher(haystack, needle);
  const option::Option<pattern::SearchMatch> found = searcher.next_match();
  if (found.is_none()) return option::None;
  return (*found).start;
}

option::Option<usize> find(Str haystack, character::Char needle) {
  if (needle.is_ascii()) {
    const usize index = slice::memchr_index(static_cast<u8>(needle.to_u32()), haystack.as_bytes());
    if (index == haystack.len()) return option::None;
    return index;
  }
  const option::Option<pattern::SearchMatch> found = pattern::CharFinder(haystack, needle).next_match();
  if (found.is_none()) return option::None;
  return (*found).start;
}

option::Option<usize> rfind(Str haystack, Str needle) {
  if (needle.is_empty()) return haystack.len();
  if (needle.len() > haystack.len()) return option::None;
  pattern::StrSearcher searcher(haystack, needle);
  const option::Option<pattern::SearchMatch> found = searcher.next_match_back();
  if (found.is_none()) return option::None;
  return (*found).start;
}

option::Option<usize> rfind(Str haystack, character::Char needle) {
  const option::Option<pattern::SearchMatch> found = pattern::CharFinder(haystack, needle).next_match_back();
  if (found.is_none()) return option::None;
  return (*found).start;
}

} // namespace vesk::core::str

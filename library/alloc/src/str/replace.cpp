/*
 * Builds replacement results in one forward pass: each replacen overload picks the searcher for
 * its kind of pattern, and a shared loop copies the unmatched gaps and the replacement text.
 */
#include "alloc/src/str/replace.h"

#include "core/src/str/pattern/char_finder.h"
#include "core/src/str/pattern/str_searcher.h"

namespace vesk::alloc::str {

namespace {

// Appends the text between matches and `to` for each of the first `count`
// matches, then the rest.
template <class Searcher> string::String replace_matches(Searcher searcher, Str to, usize count) {
  const Str text = searcher.haystack();
  string::String result;
  usize last_end = 0;
  for (; count > 0; --count) {
    const Option<core::str::pattern::SearchMatch> found = searcher.next_match();
    if (found.is_none()) break;
    // Replacing "b" with "xy" in "abc" appends the gap "a" and then "xy", sets last_end to 2, and
    // leaves "c" for the tail.
    result.push_str(Str::from_utf8_unchecked(text.data() + last_end, (*found).start - last_end));
    result.push_str(to);
    last_end = (*found).end;
  }
  result.push_str(Str::from_utf8_unchecked(text.data() + last_end, text.len() - last_end));
  return result;
}

} // namespace

// The largest usize as count: the searcher runs out first.
string::String replace(Str text, Str from, Str to) { return replacen(text, from, to, ~usize{0}); }
string::String replace(Str text, Char from, Str to) { return replacen(text, from, to, ~usize{0}); }

string::String replacen(Str text, Str from, Str to, usize count) {
  return replace_matches(core::str::pattern::StrSearcher(text, from), to, count);
}
string::String replacen(Str text, Char from, Str to, usize count) {
  return replace_matches(core::str::pattern::CharFinder(text, from), to, count);
}

} // namespace vesk::alloc::str

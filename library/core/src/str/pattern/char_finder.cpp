#include "core/src/str/pattern/char_finder.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/validations.h"

namespace vesk::core::str::pattern {

CharFinder::CharFinder(Str haystack, character::Char needle_char)
    : haystack_(haystack), finger(0), finger_back(haystack.len()), needle(needle_char), utf8_encoded{},
      utf8_size(static_cast<u8>(character::Char::encode_utf8_raw(needle_char.to_u32(), utf8_encoded))) {}

SearchStep CharFinder::next() {
  if (finger >= finger_back) return SearchStep::done();
  const u8* at = haystack_.data() + finger;
  const u8* next_char = at;
  const u32 code = next_code_point(next_char);
  const usize start = finger;
  finger += static_cast<usize>(next_char - at);
  return code == needle.to_u32() ? SearchStep::match(start, finger) : SearchStep::reject(start, finger);
}

SearchStep CharFinder::next_back() {
  if (finger >= finger_back) return SearchStep::done();
  const usize end = finger_back;
  usize start = end - 1;
  while (!haystack_.is_char_boundary(start)) --start;
  finger_back = start;
  const u8* at = haystack_.data() + start;
  const u32 code = next_code_point(at);
  return code == needle.to_u32() ? SearchStep::match(start, end) : SearchStep::reject(start, end);
}

option::Option<SearchMatch> CharFinder::next_match() {
  const u8* bytes = haystack_.data();
  const u8 last_byte = utf8_encoded[utf8_size - 1];
  while (finger < finger_back) {
    const slice::Slice<u8> rest(bytes + finger, finger_back - finger);
    const usize found = slice::memchr_index(last_byte, rest);
    if (found == rest.len()) break;
    // Past the hit whether or not it is the character's end.
    finger += found + 1;
    if (finger >= utf8_size) {
      const usize start = finger - utf8_size;
      if (__builtin_memcmp(bytes + start, utf8_encoded, utf8_size) == 0) return SearchMatch{start, finger};
    }
  }
  finger = finger_back;
  return option::None;
}

option::Option<SearchMatch> CharFinder::next_match_back() {
  const u8* bytes = haystack_.data();
  const u8 last_byte = utf8_encoded[utf8_size - 1];
  while (finger < finger_back) {
    const usize found = slice::detail::memrchr_aligned_index(last_byte, bytes + finger, finger_back - finger);
    if (found == finger_back - finger) break;
    const usize index = finger + found;
    // The encoding ends at the hit, so it starts utf8_size - 1 before it;
    // it must lie wholly in the unsearched bytes.
    if (index + 1 >= finger + utf8_size) {
      const usize start = index + 1 - utf8_size;
      if (__builtin_memcmp(bytes + start, utf8_encoded, utf8_size) == 0) {
        finger_back = start;
        return SearchMatch{start, index + 1};
      }
    }
    finger_back = index;
  }
  finger_back = finger;
  return option::None;
}

} // namespace vesk::core::str::pattern

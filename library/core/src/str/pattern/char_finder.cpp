/*
 * Walks a text one character at a time, or jumps from match to match, in both directions. The
 * stepping methods decode a character and compare code points, while the match methods search for
 * one byte and then compare the encoding. All four narrow the same finger range, and between calls
 * both fingers rest on character boundaries, which the decoding relies on.
 */
#include "core/src/str/pattern/char_finder.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/validations.h"

namespace vesk::core::str::pattern {

// The initialisers run in declaration order: utf8_encoded_ is zeroed first, then filled while
// utf8_size_ is computed. Declaring the size before the array would let the zeroing wipe the
// encoding.
CharFinder::CharFinder(Str haystack, character::Char needle)
    : haystack_(haystack), finger_(0), finger_back_(haystack.len()), needle_(needle), utf8_encoded_{},
      utf8_size_(static_cast<u8>(character::Char::encode_utf8_raw(needle.to_u32(), utf8_encoded_))) {}

SearchStep CharFinder::next() {
  if (finger_ >= finger_back_) return SearchStep::done();
  const u8* at = haystack_.data() + finger_;
  const u8* next_char = at;
  const u32 code = next_code_point(next_char);
  const usize start = finger_;
  finger_ += static_cast<usize>(next_char - at);
  return code == needle_.to_u32() ? SearchStep::match(start, finger_) : SearchStep::reject(start, finger_);
}

SearchStep CharFinder::next_back() {
  if (finger_ >= finger_back_) return SearchStep::done();
  const usize end = finger_back_;
  // The range is not empty here, so end is at least 1 and the subtraction cannot wrap.
  usize start = end - 1;
  while (!haystack_.is_char_boundary(start)) --start;
  finger_back_ = start;
  const u8* at = haystack_.data() + start;
  const u32 code = next_code_point(at);
  return code == needle_.to_u32() ? SearchStep::match(start, end) : SearchStep::reject(start, end);
}

option::Option<SearchMatch> CharFinder::next_match() {
  const u8* bytes = haystack_.data();
  const u8 last_byte = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    const slice::Slice<u8> rest(bytes + finger_, finger_back_ - finger_);
    const usize found = slice::memchr_index(last_byte, rest);
    if (found == rest.len()) break;
    // Past the hit whether or not it is the character's end.
    finger_ += found + 1;
    // The start is counted back from the hit, not from the finger, because an earlier hit may have
    // left the finger inside the character. For E2 82 82 the hit at 1 gives finger 2, too short
    // for three bytes; the hit at 2 gives finger 3 and the match [0, 3). The test also keeps the
    // subtraction from wrapping.
    if (finger_ >= utf8_size_) {
      const usize start = finger_ - utf8_size_;
      if (__builtin_memcmp(bytes + start, utf8_encoded_, utf8_size_) == 0) return SearchMatch{start, finger_};
    }
  }
  // Closing the range makes later calls in either direction report the end at once.
  finger_ = finger_back_;
  return option::None;
}

option::Option<SearchMatch> CharFinder::next_match_back() {
  const u8* bytes = haystack_.data();
  const u8 last_byte = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    const usize found = slice::detail::memrchr_aligned_index(last_byte, bytes + finger_, finger_back_ - finger_);
    if (found == finger_back_ - finger_) break;
    const usize index = finger_ + found;
    // The encoding ends at the hit, so it starts utf8_size_ - 1 before it;
    // it must lie wholly in the unsearched bytes.
    if (index + 1 >= finger_ + utf8_size_) {
      const usize start = index + 1 - utf8_size_;
      if (__builtin_memcmp(bytes + start, utf8_encoded_, utf8_size_) == 0) {
        // The whole match leaves the range, so neither direction can report it again.
        finger_back_ = start;
        return SearchMatch{start, index + 1};
      }
    }
    // Drops just the failed byte and what follows it; an earlier byte may still end a match.
    finger_back_ = index;
  }
  finger_back_ = finger_;
  return option::None;
}

} // namespace vesk::core::str::pattern

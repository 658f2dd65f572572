// Walking a text: characters, characters with their offsets, lines, the
// pieces between white space, and the pieces between characters that a
// predicate picks.
//
//   for (const Char c : text.chars()) ...
//   for (const CharIndex at : text.char_indices()) use(at.offset, at.ch);
//   for (const Str line : text.lines()) ...
//   for (const Str word : text.split_whitespace()) ...
//   for (const Str piece : split_by(text, [](Char c) { return c == Char(U','); })) ...
//
// Each iterator borrows the text and answers `next()` (an Option, none
// after the last item) and range-for; `Chars` also walks from the back
// (`next_back`). Lines end at "\n", and a "\r" just before it is not part
// of the line; a final line without "\n" is a line, an empty text has none.
// `split_whitespace` skips every run of White_Space and yields no empty
// piece; `split_by` yields the piece before each picked character, and the
// rest, so empty pieces appear as with `split`. Nothing allocates or panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/char/methods.h"
#include "core/src/iter/next_range.h"
#include "core/src/option/option.h"
#include "core/src/str/str.h"
#include "core/src/str/validations.h"

#include <type_traits>
#include <utility>

namespace vesk::core::str {

namespace detail {
using iter::NextRange;

// Decodes the character that ends just before `end` and moves `end` to its
// first byte. The bytes must be valid UTF-8 and `end` after their start.
constexpr u32 prev_code_point(const u8*& end) {
  const u8* at = end - 1;
  while (utf8_is_cont_byte(*at)) --at;
  end = at;
  return next_code_point(at);
}
} // namespace detail

// The characters of a text, from the front or the back.
class Chars : public detail::NextRange<Chars, character::Char> {
public:
  explicit Chars(Str text) : at_(text.data()), end_(text.data() + text.len()) {}
  option::Option<character::Char> next() {
    if (at_ == end_) return option::None;
    return character::Char::from_u32_unchecked(next_code_point(at_));
  }
  option::Option<character::Char> next_back() {
    if (at_ == end_) return option::None;
    return character::Char::from_u32_unchecked(detail::prev_code_point(end_));
  }
  // The text not yet walked.
  Str as_str() const { return Str::from_utf8_unchecked(at_, static_cast<usize>(end_ - at_)); }

private:
  const u8* at_;
  const u8* end_;
};

// A character and the byte offset where it starts.
struct CharIndex {
  usize offset;
  character::Char ch;
};

class CharIndices : public detail::NextRange<CharIndices, CharIndex> {
public:
  explicit CharIndices(Str text) : start_(text.data()), chars_(text) {}
  option::Option<CharIndex> next() {
    const usize offset = static_cast<usize>(chars_.as_str().data() - start_);
    const option::Option<character::Char> c = chars_.next();
    if (c.is_none()) return option::None;
    return CharIndex{offset, *c};
  }

private:
  const u8* start_;
  Chars chars_;
};

class Lines : public detail::NextRange<Lines, Str> {
public:
  explicit Lines(Str text) : rest_(text) {}
  option::Option<Str> next() {
    if (rest_.is_empty()) return option::None;
    const u8* bytes = rest_.data();
    usize end = 0;
    while (end < rest_.len() && bytes[end] != '\n') ++end;
    const usize next_start = end < rest_.len() ? end + 1 : end;
    usize line_end = end;
    if (end < rest_.len() && line_end > 0 && bytes[line_end - 1] == '\r') --line_end;
    const Str line = Str::from_utf8_unchecked(bytes, line_end);
    rest_ = Str::from_utf8_unchecked(bytes + next_start, rest_.len() - next_start);
    return line;
  }

private:
  Str rest_;
};

// The pieces of a text between the characters for which `pick` is true.
template <class Pick> class SplitBy : public detail::NextRange<SplitBy<Pick>, Str> {
public:
  SplitBy(Str text, Pick pick) : rest_(text), pick_(::std::move(pick)) {}
  option::Option<Str> next() {
    if (finished_) return option::None;
    const u8* start = rest_.data();
    const u8* at = start;
    const u8* end = start + rest_.len();
    while (at != end) {
      const u8* before = at;
      const character::Char c = character::Char::from_u32_unchecked(next_code_point(at));
      if (pick_(c)) {
        rest_ = Str::from_utf8_unchecked(at, static_cast<usize>(end - at));
        return Str::from_utf8_unchecked(start, static_cast<usize>(before - start));
      }
    }
    finished_ = true;
    return rest_;
  }

private:
  Str rest_;
  Pick pick_;
  bool finished_ = false;
};

template <class Pick>
requires ::std::is_invocable_r_v<bool, Pick&, character::Char> SplitBy<Pick> split_by(Str text, Pick pick) {
  return SplitBy<Pick>(text, ::std::move(pick));
}

class SplitWhitespace : public detail::NextRange<SplitWhitespace, Str> {
public:
  explicit SplitWhitespace(Str text) : rest_(text) {}
  option::Option<Str> next() {
    const u8* at = rest_.data();
    const u8* end = at + rest_.len();
    // Skip the white space before the piece.
    while (at != end) {
      const u8* before = at;
      if (!character::is_whitespace(character::Char::from_u32_unchecked(next_code_point(at)))) {
        at = before;
        break;
      }
    }
    if (at == end) {
      rest_ = Str();
      return option::None;
    }
    const u8* start = at;
    // The piece runs to the next white space or the end.
    const u8* piece_end = end;
    while (at != end) {
      const u8* before = at;
      if (character::is_whitespace(character::Char::from_u32_unchecked(next_code_point(at)))) {
        piece_end = before;
        break;
      }
    }
    rest_ = Str::from_utf8_unchecked(piece_end, static_cast<usize>(end - piece_end));
    return Str::from_utf8_unchecked(start, static_cast<usize>(piece_end - start));
  }

private:
  Str rest_;
};

template <class Iter> Iter Str::chars() const { return Iter(*this); }
template <class Iter> Iter Str::char_indices() const { return Iter(*this); }
template <class Iter> Iter Str::lines() const { return Iter(*this); }
template <class Iter> Iter Str::split_whitespace() const { return Iter(*this); }

inline Chars chars(Str text) { return Chars(text); }
inline CharIndices char_indices(Str text) { return CharIndices(text); }
inline Lines lines(Str text) { return Lines(text); }
inline SplitWhitespace split_whitespace(Str text) { return SplitWhitespace(text); }

} // namespace vesk::core::str

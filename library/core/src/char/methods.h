// The Unicode predicates and case conversions of a character.
//
// Each predicate answers ASCII (and, where it pays, Latin-1) by a fixed
// rule and consults the generated tables (unicode/unicode_data.h) only
// beyond. The case conversions return a CaseMappingIter over the one to
// three characters of the full mapping. Nothing here allocates, locks or
// panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/unicode/unicode_data.h"

namespace vesk::core::character {

// Alphabetic.
inline bool is_alphabetic(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return ((code | 0x20) - 'a') < 26;
  return unicode::alphabetic::lookup(c);
}

// Lowercase (the derived property, wider than the Ll category).
inline bool is_lowercase(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return code - 'a' < 26;
  return unicode::lowercase::lookup(c);
}

// Uppercase (the derived property, wider than the Lu category).
inline bool is_uppercase(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return code - 'A' < 26;
  return unicode::uppercase::lookup(c);
}

// White_Space: in ASCII the space and U+0009 to U+000D.
inline bool is_whitespace(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return code == ' ' || code - 0x09 < 5;
  return unicode::white_space::lookup(c);
}

// General category Nd, Nl or No.
inline bool is_numeric(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return code - '0' < 10;
  return unicode::n::lookup(c);
}

// Alphabetic or numeric.
inline bool is_alphanumeric(Char c) { return is_alphabetic(c) || is_numeric(c); }

// General category Cc: U+0000 to U+001F and U+007F to U+009F.
constexpr bool is_control(Char c) {
  const u32 code = c.to_u32();
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Cased: Lowercase, Uppercase or general category Lt.
inline bool is_cased(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return ((code | 0x20) - 'a') < 26;
  return unicode::lowercase::lookup(c) || unicode::uppercase::lookup(c) || unicode::lt::lookup(c);
}

// Case_Ignorable: in ASCII the apostrophe, full stop, colon, circumflex and
// grave accent.
inline bool is_case_ignorable(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x80) return code == '\'' || code == '.' || code == ':' || code == '^' || code == '`';
  return unicode::case_ignorable::lookup(c);
}

// Grapheme_Extend (no member below U+0300).
inline bool is_grapheme_extended(Char c) { return c.to_u32() >= 0x300 && unicode::grapheme_extend::lookup(c); }

// Assigned (any general category but Cn). Every code point below U+0378 is;
// below U+3FFFE the unassigned table decides; above it only the tag
// characters U+E0001 and U+E0020 to U+E007F, the variation selectors
// U+E0100 to U+E01EF and the private-use planes (minus their last two code
// points) are assigned.
inline bool is_assigned(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x378) return true;
  if (code < 0x3FFFE) return !unicode::unassigned::lookup(c);
  return code == 0xE0001 || (code >= 0xE0020 && code <= 0xE007F) || (code >= 0xE0100 && code <= 0xE01EF) ||
         (code >= 0xF0000 && code <= 0xFFFFD) || (code >= 0x100000 && code <= 0x10FFFD);
}

// The characters of one case mapping, consumed from either end.
class CaseMappingIter {
public:
  explicit constexpr CaseMappingIter(unicode::conversions::CaseMapping mapping)
      : chars_{mapping.chars[0], mapping.chars[1], mapping.chars[2]}, start_(0),
        end_(mapping.chars[2].to_u32() != 0   ? 3
             : mapping.chars[1].to_u32() != 0 ? 2
                                              : 1) {}

  constexpr option::Option<Char> next() {
    if (start_ == end_) return option::None;
    return chars_[start_++];
  }
  constexpr option::Option<Char> next_back() {
    if (start_ == end_) return option::None;
    return chars_[--end_];
  }
  // Characters left.
  constexpr usize len() const { return end_ - start_; }
  constexpr usize count() const { return len(); }
  // Skips `n` characters and returns the next, or none.
  constexpr option::Option<Char> nth(usize n) {
    if (n >= len()) {
      start_ = end_;
      return option::None;
    }
    start_ = static_cast<u8>(start_ + n);
    return next();
  }
  constexpr option::Option<Char> last() {
    if (start_ == end_) return option::None;
    start_ = end_;
    return chars_[end_ - 1];
  }

private:
  Char chars_[3];
  u8 start_;
  u8 end_;
};

using ToLowercase = CaseMappingIter;
using ToUppercase = CaseMappingIter;
using ToTitlecase = CaseMappingIter;
using ToCasefold = CaseMappingIter;

inline ToLowercase to_lowercase(Char c) { return CaseMappingIter(unicode::conversions::to_lower(c)); }
inline ToUppercase to_uppercase(Char c) { return CaseMappingIter(unicode::conversions::to_upper(c)); }
inline ToTitlecase to_titlecase(Char c) { return CaseMappingIter(unicode::conversions::to_title(c)); }
inline ToCasefold to_casefold(Char c) { return CaseMappingIter(unicode::conversions::to_casefold(c)); }

} // namespace vesk::core::character

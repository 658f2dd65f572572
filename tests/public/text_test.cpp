// Text as C++ code meets it: conversions to and from the standard string
// types, C++ strings as format arguments, and the text iterators.

#include "vesk/prelude.h"
#include "vesk/str.h"
#include "vesk/vec.h"

#include "support/panic.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace vesk::prelude;

namespace {

// The tests feed short literals that mix one- to four-byte characters to the conversions, the
// formatter, the slicer and the iterators, and compare the results as standard strings. Both text
// helpers copy by pointer and length, so an embedded NUL would survive the copy. The iterator
// tests drain a whole iterator through pieces, or step it by hand where both ends matter.
std::string text(const String& s) { return std::string(s.as_str().char_data(), s.len()); }
std::string text(Str s) { return std::string(s.char_data(), s.len()); }

TEST(CxxStrings, ConvertBothWays) {
  const Str word = "naïve";
  const std::string_view view = word;
  EXPECT_EQ(view, "naïve");
  // Equal addresses show that the conversion borrows the bytes; the view is good only as long as
  // word's text.
  EXPECT_EQ(static_cast<const void*>(view.data()), static_cast<const void*>(word.char_data()));

  const std::string owned = "caf\xC3\xA9";
  const auto checked = vesk::str::from_utf8(owned);
  ASSERT_TRUE(checked.is_ok());
  // from_utf8 also validates in place, so owned has to outlive checked.
  EXPECT_EQ(checked->char_data(), owned.data());
  EXPECT_EQ(*checked, Str("café"));
  // E2 82 opens a three-byte sequence that ends too early, so only the two bytes of "ab" count as
  // valid.
  const auto bad = vesk::str::from_utf8(std::string_view("ab\xE2\x82", 4));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error().valid_up_to(), 2u);

  EXPECT_EQ(*vesk::str::from_c_str_checked("plain"), Str("plain"));
  EXPECT_TRUE(vesk::str::from_c_str_checked("\xFF").is_err());
  // constexpr makes the compiler itself run the conversion.
  constexpr Str literal = Str::from_c_literal("from the compiler");
  EXPECT_EQ(literal.len(), 17u);
}

TEST(CxxStrings, FormatAsText) {
  const std::string s = "hé";
  const std::string_view v = "x\xFFy";
  // The explicit length keeps the bytes after the NUL, which a plain C string would lose.
  const std::string with_nul("a\0b", 3);
  // Width counts characters, not bytes: "hé" is three bytes but gets two spaces. Plain text
  // replaces the bad byte with U+FFFD, while debug text escapes it.
  EXPECT_EQ(text(format<"[{:>4}] [{}] [{:?}] [{:?}]">(s, v, v, with_nul)),
            "[  hé] [x\xEF\xBF\xBDy] [\"x\\xffy\"] [\"a\\0b\"]");
}

TEST(Subslice, TakesHalfOpenAndInclusiveRanges) {
  const int items[] = {1, 2, 3, 4, 5};
  const Slice<int> all(items, 5);
  EXPECT_EQ(all.subslice(vesk::ops::Range{1, 3}).len(), 2u);
  EXPECT_EQ(all.subslice(vesk::ops::Range{1, 3})[0], 2);
  EXPECT_EQ(all.subslice(vesk::ops::RangeInclusive{1, 3}).len(), 3u);
  // A start equal to the length is allowed and gives an empty slice.
  EXPECT_EQ(all.subslice(vesk::ops::Range{5, 5}).len(), 0u);
  VESK_EXPECT_PANIC(all.subslice(vesk::ops::Range{2, 6}), "range end index 6 out of range for slice of length 5");
  // Both bounds fit the length here; only their order is refused.
  VESK_EXPECT_PANIC(all.subslice(vesk::ops::Range{3, 2}), "slice index starts at 3 but ends at 2");
}

template <class Iter> std::vector<std::string> pieces(Iter iter) {
  std::vector<std::string> out;
  for (const Str piece : iter) out.push_back(text(piece));
  return out;
}
using Pieces = std::vector<std::string>;

TEST(TextIterators, CharsFromBothEnds) {
  const Str word = "aé€😀";
  std::u32string forward;
  for (const Char c : word.chars()) forward.push_back(static_cast<char32_t>(c.to_u32()));
  EXPECT_EQ(forward, U"aé€😀");
  auto chars = word.chars();
  EXPECT_EQ(chars.next_back(), Some(Char(U'😀')));
  EXPECT_EQ(chars.next(), Some(Char(U'a')));
  // as_str shows what neither end has taken yet.
  EXPECT_EQ(chars.as_str(), Str("é€"));
  EXPECT_EQ(chars.next_back(), Some(Char(U'€')));
  EXPECT_EQ(chars.next_back(), Some(Char(U'é')));
  EXPECT_TRUE(chars.next().is_none());
  EXPECT_TRUE(chars.next_back().is_none());

  std::vector<std::pair<usize, u32>> indexed;
  for (const vesk::str::CharIndex at : word.char_indices()) indexed.emplace_back(at.offset, at.ch.to_u32());
  // The characters take 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6.
  EXPECT_EQ(indexed, (std::vector<std::pair<usize, u32>>{{0, U'a'}, {1, U'é'}, {3, U'€'}, {6, U'😀'}}));

  usize bytes = 0;
  for (const u8 byte : word.bytes()) bytes += byte >= 0x80;
  // Every byte of a multi-byte character is 0x80 or more: 2 + 3 + 4 = 9.
  EXPECT_EQ(bytes, 9u);
}

TEST(TextIterators, LinesSplitWhitespaceAndPredicates) {
  struct Case {
    Str input;
    Pieces lines, words;
  };
  // A final newline adds no empty line, and a carriage return is dropped only before a newline.
  const Case cases[] = {
      {"", {}, {}},
      {"one", {"one"}, {"one"}},
      {"a\nb", {"a", "b"}, {"a", "b"}},
      {"a\r\nb\n", {"a", "b"}, {"a", "b"}},
      {"\n", {""}, {}},
      {"a\n\nb", {"a", "", "b"}, {"a", "b"}},
      {"lone\r", {"lone\r"}, {"lone"}},
      {"  two  words\t", {"  two  words\t"}, {"two", "words"}},
      // U+3000 IDEOGRAPHIC SPACE and U+0085 are White_Space; U+200B is not.
      {"x\u3000y\u0085z\u200Bw", {"x\u3000y\u0085z\u200Bw"}, {"x", "y", "z\u200Bw"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pieces(c.input.lines()), c.lines) << text(c.input);
    EXPECT_EQ(pieces(c.input.split_whitespace()), c.words) << text(c.input);
  }

  const auto comma_or_semicolon = [](Char c) { return c == Char(U',') || c == Char(U';'); };
  EXPECT_EQ(pieces(vesk::str::split_by("a,b;;é", comma_or_semicolon)), (Pieces{"a", "b", "", "é"}));
  // Unlike lines and split_whitespace, split_by yields one empty piece for empty input.
  EXPECT_EQ(pieces(vesk::str::split_by("", comma_or_semicolon)), (Pieces{""}));
  EXPECT_EQ(pieces(vesk::str::split_by(",", comma_or_semicolon)), (Pieces{"", ""}));
}

} // namespace

// Conversions between characters, integers and text, and the messages of
// their errors.

#include "core/src/char/convert.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using namespace vesk::core::character;
using vesk::testing::format;

// The cases sit on both sides of the edges: 0xD7FF and 0xE000 enclose the refused surrogates, and
// 0x10FFFF is the last value before the range ends. 0x80000000 and 0xFFFFFFFF show that large
// values are refused and not taken as negative.
TEST(CharConvert, TryFromU32AcceptsExactlyTheScalarValues) {
  const struct {
    u32 value;
    bool ok;
  } cases[] = {{0, true},         {0x7F, true},        {0xD7FF, true},     {0xD800, false}, {0xDBFF, false},
               {0xDC00, false},   {0xDFFF, false},     {0xE000, true},     {0xFFFF, true},  {0x10FFFF, true},
               {0x110000, false}, {0xFFFFFFFF, false}, {0x80000000, false}};
  for (const auto& c : cases) {
    const auto result = try_from_u32(c.value);
    // A fatal check, because the next lines read value() or error(), and each is meaningful for
    // one outcome only.
    ASSERT_EQ(result.is_ok(), c.ok) << std::hex << c.value;
    if (c.ok)
      EXPECT_EQ(result.value().to_u32(), c.value);
    else
      EXPECT_EQ(result.error(), CharTryFromError{});
  }
}

TEST(CharConvert, BytesAndCharacters) {
  // The counter is wider than a byte, since a u8 could never reach 256 and the loop would not end.
  for (u32 b = 0; b < 256; ++b) {
    const Char c = from_u8(static_cast<u8>(b));
    EXPECT_EQ(c.to_u32(), b);
    const auto back = try_to_u8(c);
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value(), b);
  }
  // U+0100 is the first character that does not fit in a byte; truncating it would give 0 without
  // an error.
  EXPECT_TRUE(try_to_u8(Char(U'\u0100')).is_err());
  EXPECT_TRUE(try_to_u8(Char(U'\U0010FFFF')).is_err());
}

// The single characters cover UTF-8 lengths of one to four bytes, so length in bytes must not be
// mistaken for length in characters. The pairs mix lengths on either side for the same reason.
TEST(CharConvert, ParseCharTakesExactlyOneCharacter) {
  const struct {
    Str text;
    int expected; // the character, or -1 empty, -2 too many
  } cases[] = {{"", -1},
               {"a", 'a'},
               {"\xC3\xA9", 0xE9},
               {"\xE2\x82\xAC", 0x20AC},
               {"\xF0\x9D\x84\x9E", 0x1D11E},
               {"\xF4\x8F\xBF\xBF", 0x10FFFF},
               {"ab", -2},
               {"\xC3\xA9!", -2},
               {"a\xC3\xA9", -2},
               {"\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E", -2}};
  for (const auto& c : cases) {
    // The trace names the text of the failing case, which the expectations below do not print.
    SCOPED_TRACE(vesk::testing::view(c.text));
    const auto result = parse_char(c.text);
    // The negative markers are not characters, so the sign alone tells success from failure.
    ASSERT_EQ(result.is_ok(), c.expected >= 0);
    if (c.expected >= 0)
      EXPECT_EQ(result.value().to_u32(), static_cast<u32>(c.expected));
    else
      EXPECT_EQ(result.error().kind(), c.expected == -1 ? CharErrorKind::EmptyString : CharErrorKind::TooManyChars);
  }
}

// Width and precision apply to the whole message. "unicode code point out of range" has 31
// characters, so width 33 adds two spaces; "too many characters in string" has 29, so centring in
// 33 puts two dashes on each side. A precision of 9 keeps just "converted".
TEST(CharConvert, ErrorMessagesArePadded) {
  const ParseCharError empty(CharErrorKind::EmptyString);
  const ParseCharError too_many(CharErrorKind::TooManyChars);
  const struct {
    std::string actual, expected;
  } cases[] = {
      {format(format_args<"{}">(CharTryFromError{})), "converted integer out of range for `char`"},
      {format(format_args<"{}">(TryFromCharError{})), "unicode code point out of range"},
      {format(format_args<"{}">(empty)), "cannot parse char from empty string"},
      {format(format_args<"{}">(too_many)), "too many characters in string"},
      {format(format_args<"{:>33}|">(TryFromCharError{})), "  unicode code point out of range|"},
      {format(format_args<"{:-^33}">(too_many)), "--too many characters in string--"},
      {format(format_args<"{:.9}|">(CharTryFromError{})), "converted|"},
      {format(format_args<"{:.6}">(empty)), "cannot"},
  };
  // The strings were formatted while the table was built, so this loop merely compares them.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

} // namespace

// String: growth through its text operations, the character-boundary
// checks, and String as a formatting sink.

#include "alloc/src/fmt/format.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/num.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

using testing::view;

::std::string text(const String& s) { return ::std::string(view(s.as_str())); }

TEST(String, PushGrowthFigures) {
  // The figures follow the growth rule step by step: nothing is allocated for an empty string, the
  // first push makes room for 8 bytes, and a full buffer doubles.
  String s;
  EXPECT_EQ(s.capacity(), 0u);
  s.push('a');
  EXPECT_EQ(s.capacity(), 8u);
  for (int i = 0; i < 7; ++i) s.push('b');
  EXPECT_EQ(s.capacity(), 8u);
  s.push('c'); // the ninth byte
  EXPECT_EQ(s.capacity(), 16u);
  s.reserve(100); // length 9, capacity 16: the required 109 beats 32
  EXPECT_EQ(s.capacity(), 109u);
  EXPECT_EQ(text(s), "abbbbbbbc");
}

TEST(String, PushAndPopEveryEncodingLength) {
  // Besides one ordinary character per length, the list holds the edges where the length changes:
  // U+07FF is the last two-byte character, U+0800 the first of three, U+FFFF the last of three,
  // U+10000 the first of four, and U+10FFFF the highest code point.
  const char32_t chars[] = {U'a', U'é', U'€', U'😀', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'};
  String s;
  ::std::string expected;
  for (const char32_t c : chars) {
    s.push(Char::from_u32_unchecked(c));
    u8 buffer[4];
    expected += view(Char::from_u32_unchecked(c).encode_utf8(buffer));
  }
  EXPECT_EQ(text(s), expected);
  // The test comes before the decrement, so the unsigned index visits 0 and then stops without
  // being used after it wraps. Popping must find each character's first byte from the end.
  for (usize i = sizeof chars / sizeof chars[0]; i-- > 0;) {
    const Option<Char> popped = s.pop();
    ASSERT_TRUE(popped.is_some());
    EXPECT_EQ(popped->to_u32(), static_cast<u32>(chars[i]));
  }
  EXPECT_TRUE(s.pop().is_none());
}

TEST(String, EditingAtCharacterBoundaries) {
  String s = String::from("héllo");
  s.insert_str(0, ">");
  s.insert(4, Char::from_u32_unchecked(U'€')); // after "é"
  s.insert_str(s.len(), "!");
  EXPECT_EQ(text(s), ">hé€llo!");
  // Indices are byte offsets. In ">hé€llo!" é starts at 2; once it is removed, € fills 2..5, so
  // the split at 5 falls right after it and the truncation at 2 right before it.
  EXPECT_EQ(s.remove(2).to_u32(), U'é');
  EXPECT_EQ(text(s), ">h€llo!");
  String tail = s.split_off(5);
  EXPECT_EQ(text(s), ">h€");
  EXPECT_EQ(text(tail), "llo!");
  s.truncate(2);
  EXPECT_EQ(text(s), ">h");
  s.truncate(10); // not shorter: nothing
  EXPECT_EQ(text(s), ">h");
  s.clear();
  EXPECT_TRUE(s.is_empty());
}

TEST(StringDeathTest, NonBoundaryIndicesPanic) {
  String s = String::from("aé"); // é is bytes 1..3
  VESK_EXPECT_PANIC(s.truncate(2), "assertion failed: self.is_char_boundary\\(new_len\\)");
  VESK_EXPECT_PANIC(s.insert_str(2, "x"), "assertion failed: self.is_char_boundary\\(idx\\)");
  // An index past the end fails the same boundary check as one inside a character. The length
  // itself, 3, is a boundary, so remove(3) gets past that check and fails with its own message
  // because no character starts there.
  VESK_EXPECT_PANIC(s.insert_str(4, "x"), "assertion failed: self.is_char_boundary\\(idx\\)");
  VESK_EXPECT_PANIC((void)s.remove(2), "assertion failed: self.is_char_boundary\\(idx\\)");
  VESK_EXPECT_PANIC((void)s.remove(3), "cannot remove a char from the end of a string");
  VESK_EXPECT_PANIC((void)s.split_off(2), "assertion failed: self.is_char_boundary\\(at\\)");
}

TEST(String, CloneMoveAndCompare) {
  String a = String::with_capacity(50);
  a.push_str("shared text");
  String b = a.clone();
  // A clone allocates for its 11 bytes of text and does not inherit the spare capacity of 50.
  EXPECT_EQ(b.capacity(), b.len());
  EXPECT_TRUE(a == b);
  EXPECT_NE(a.as_bytes().data(), b.as_bytes().data());
  // One block is followed through two transfers, into `c` by the move and into `bytes` by
  // into_bytes. Each source is left empty, so the block has a single owner throughout.
  const u8* block = a.as_bytes().data();
  String c(::std::move(a));
  EXPECT_TRUE(a.is_empty());
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(c.as_bytes().data(), block);
  EXPECT_TRUE(c == Str("shared text"));
  Vec<u8> bytes = c.into_bytes();
  EXPECT_EQ(bytes.as_ptr(), block);
  EXPECT_TRUE(c.is_empty());
}

TEST(String, IsATextSinkThatNeverFails) {
  String s;
  ASSERT_TRUE(core::fmt::write(s, format_args<"{}-{:>4}-{}">(12, Str("ab"), Char::from_u32_unchecked(U'ß'))).is_ok());
  ASSERT_TRUE(s.write_char(Char::from_u32_unchecked(U'😀')).is_ok());
  ASSERT_TRUE(s.write_str("!").is_ok());
  EXPECT_EQ(text(s), "12-  ab-ß😀!");
}

TEST(String, DisplayPads) {
  const String s = String::from("ab");
  // Width counts the padding plus the text: three spaces before, two after, or two on each side. A
  // precision of 1 cuts the text to its first character.
  EXPECT_EQ(testing::format(format_args<"[{:>5}|{:<4}|{:^6}|{:.1}]">(s, s, s, s)), "[   ab|ab  |  ab  |a]");
}

} // namespace
} // namespace vesk

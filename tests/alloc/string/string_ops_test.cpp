// String operations beyond growth: join and concat, clone_from, Drain,
// retain, and the copy-on-write appends of CowStr.

#include "alloc/src/borrow/cow_str.h"
#include "alloc/src/string/string.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::view;

::std::string text(Str s) { return ::std::string(view(s)); }
::std::string text(const String& s) { return text(s.as_str()); }

TEST(StringJoin, OneExactAllocation) {
  struct Case {
    ::std::vector<Str> pieces;
    Str separator;
    ::std::string expected;
  };
  // Separators go between pieces, so n pieces take n - 1 of them and empty pieces count too: {"",
  // ""} gives one "--". The third row needs 1 + 2 + 0 + 3 bytes of text and 3 * 2 of separators,
  // 12 in all, which is also the capacity expected below.
  const Case cases[] = {
      {{}, ", ", ""},
      {{"only"}, ", ", "only"},
      {{"a", "bc", "", "def"}, ", ", "a, bc, , def"},
      {{"x", "y", "z"}, "", "xyz"},
      {{"", ""}, "--", "--"},
      {{"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80"}, " \xE2\x80\x94 ", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    const String joined = String::join(Slice<Str>(c.pieces.data(), c.pieces.size()), c.separator);
    EXPECT_EQ(text(joined), c.expected);
    // Amortised growth would leave capacity 8, 16, ... (or more) here.
    EXPECT_EQ(joined.capacity(), c.expected.size()) << c.expected;
  }
  String owned[] = {String::from("ab"), String::from("cde")};
  const String from_strings = String::join(Slice<String>(owned, 2), "/");
  EXPECT_EQ(text(from_strings), "ab/cde");
  // 2 + 1 + 3 bytes: the separator is part of the size computed up front.
  EXPECT_EQ(from_strings.capacity(), 6u);
  const Str parts[] = {"con", "cat", "enated"};
  const String concatenated = String::concat(Slice<Str>(parts));
  EXPECT_EQ(text(concatenated), "concatenated");
  EXPECT_EQ(concatenated.capacity(), 12u);
}

TEST(StringCloneFrom, ReusesTheBufferWhenItFits) {
  String target = String::with_capacity(64);
  target.push_str("old contents");
  // Taken before the copy, so that the comparison below can tell a reused block from a new one of
  // the same size.
  const u8* storage = target.as_bytes().data();
  const String source = String::from("new");
  target.clone_from(source);
  EXPECT_EQ(text(target), "new");
  EXPECT_EQ(target.as_bytes().data(), storage);
  EXPECT_EQ(target.capacity(), 64u);

  // The other branch: 25 bytes do not fit a buffer made for two, so this copy has to grow it.
  String small = String::from("ab");
  const String longer = String::from("a longer text than before");
  small.clone_from(longer);
  EXPECT_EQ(text(small), "a longer text than before");

  // Source and target share one buffer here, so clearing the target before reading the source
  // would lose the text.
  small.clone_from(small); // copying from itself keeps the text
  EXPECT_EQ(text(small), "a longer text than before");
}

// Offsets are in bytes, while taken counts calls of next(), each of which yields a whole
// character. The range goes when the Drain is destroyed, however much of it was read: with {1, 6,
// 2} the loop reads é and l, yet all five bytes from 1 to 6 disappear.
TEST(StringDrain, RemovesTheRangeEvenWhenDroppedEarly) {
  struct Case {
    usize start, end, taken;
    ::std::string drained, left;
  };
  // "h\xC3\xA9llo w\xC3\xB6rld": é at 1..3, ö at 8..10.
  const Case cases[] = {
      {0, 0, 0, "", "h\xC3\xA9llo w\xC3\xB6rld"},   // empty range
      {1, 6, 0, "", "h w\xC3\xB6rld"},              // not iterated at all
      {1, 6, 2, "\xC3\xA9l", "h w\xC3\xB6rld"},     // dropped after two
      {7, 13, 99, "w\xC3\xB6rld", "h\xC3\xA9llo "}, // fully iterated, at the end
      {0, 13, 1, "h", ""},
  };
  for (const Case& c : cases) {
    String s = String::from("h\xC3\xA9llo w\xC3\xB6rld");
    const usize capacity = s.capacity();
    ::std::string drained;
    {
      // The inner block ends the Drain's life before s is read again; until then the removal is
      // not complete.
      Drain d = s.drain(c.start, c.end);
      for (usize i = 0; i < c.taken; ++i) {
        const Option<Char> ch = d.next();
        // The row that takes 99 ends here, after the five characters of its range.
        if (ch.is_none()) break;
        u8 buffer[4];
        drained += text(ch->encode_utf8(buffer));
      }
    }
    EXPECT_EQ(drained, c.drained);
    EXPECT_EQ(text(s), c.left) << c.start << ".." << c.end;
    // The tail moves down within the same block, so removal gives no capacity back.
    EXPECT_EQ(s.capacity(), capacity);
  }
}

TEST(StringDrain, BothEndsAsStrAndDebug) {
  String s = String::from("a\xE2\x82\xAC"
                          "bc\xF0\x9F\x98\x80");
  {
    Drain d = s.drain(0, s.len());
    // Both ends consume the same range: taking the emoji from the back and a from the front leaves
    // the middle, which as_str() and the Debug form then show.
    EXPECT_EQ(d.next_back()->to_u32(), 0x1F600u);
    EXPECT_EQ(d.next()->to_u32(), U'a');
    EXPECT_EQ(text(d.as_str()), "\xE2\x82\xAC"
                                "bc");
    EXPECT_EQ(testing::format(format_args<"{:?}">(d)), "Drain(\"\xE2\x82\xAC"
                                                       "bc\")");
    ::std::u32string rest;
    // The loop advances d itself and not a copy, which is why both ends are exhausted after it.
    for (const Char c : d) rest += static_cast<char32_t>(c.to_u32());
    EXPECT_EQ(rest, U"\u20ACbc");
    EXPECT_TRUE(d.next().is_none());
    EXPECT_TRUE(d.next_back().is_none());
  }
  EXPECT_TRUE(s.is_empty());

  String moved = String::from("abcdef");
  {
    Drain first = moved.drain(2, 4);
    // Both objects are destroyed at the end of the block, so the moved-from one must remove
    // nothing. A second removal of 2..4 would take "ef" as well and leave "ab".
    Drain second(::std::move(first)); // the range is removed once
  }
  EXPECT_EQ(text(moved), "abef");
}

TEST(StringDrain, BadRangesPanic) {
  // Three bytes with é at 1..3, so offset 2 lies inside a character. The expected messages are
  // patterns, hence the escaped parentheses.
  String s = String::from("h\xC3\xA9");
  VESK_EXPECT_PANIC(s.drain(2, 3), "assertion failed: self.is_char_boundary\\(start\\)");
  VESK_EXPECT_PANIC(s.drain(0, 2), "assertion failed: self.is_char_boundary\\(end\\)");
  VESK_EXPECT_PANIC(s.drain(0, 4), "range end index 4 out of range for slice of length 3");
  // Offset 2 is no boundary either, but the reversed range is what gets reported, so the order of
  // the ends is checked before the boundaries.
  VESK_EXPECT_PANIC(s.drain(2, 1), "slice index starts at 2 but ends at 1");
  EXPECT_EQ(text(s), "h\xC3\xA9");
}

TEST(StringRetain, KeepsAcceptedCharactersInOrder) {
  struct Case {
    ::std::string input;
    char32_t dropped;
    ::std::string expected;
  };
  const Case cases[] = {
      {"", U'a', ""},
      {"aaaa", U'a', ""},
      {"banana", U'a', "bnn"},
      {"\xC3\xA9x\xC3\xA9y\xC3\xA9", U'\u00E9', "xy"},
      {"\xF0\x9F\x98\x80-\xE2\x82\xAC-a", U'-',
       "\xF0\x9F\x98\x80\xE2\x82\xAC"
       "a"},
      {"keep all", U'z', "keep all"},
  };
  for (const Case& c : cases) {
    String s = String::from(Str::from_utf8_unchecked(c.input.data(), c.input.size()));
    // True keeps the character. The predicate sees decoded characters, so é is dropped as a whole,
    // both bytes at once.
    s.retain([&](Char ch) { return ch.to_u32() != static_cast<u32>(c.dropped); });
    EXPECT_EQ(text(s), c.expected) << c.input;
  }
}

TEST(StringRetain, APanickingPredicateLeavesTheAcceptedPrefix) {
  String s = String::from("ab-cd-ef");
  int calls = 0;
  const testing::Caught caught = testing::catch_panic([&] {
    s.retain([&](Char ch) {
      // The counter is raised before the test, so the fifth call, the one for d, panics without
      // giving an answer.
      if (++calls == 5) core::panicking::panic("predicate gave up", Location::caller());
      return ch.to_u32() != '-';
    });
  });
  EXPECT_TRUE(caught.panicked);
  // a, b kept, - dropped, c kept; the panic came at d.
  EXPECT_EQ(text(s), "abc");
}

TEST(CowStr, AppendRules) {
  // To an empty text, borrowed or owned: it becomes the appended slice.
  CowStr empty_borrowed = CowStr::borrowed("");
  const Str piece = "piece";
  empty_borrowed += piece;
  EXPECT_TRUE(empty_borrowed.is_borrowed());
  // Equal addresses show that the slice was adopted and not copied. The literal behind it has
  // static storage, so the borrow stays valid.
  EXPECT_EQ(empty_borrowed.as_str().data(), piece.data());

  CowStr empty_owned = CowStr::owned(String::with_capacity(16));
  // The empty buffer is given up although the piece would fit its 16 bytes: the result is a borrow
  // again.
  empty_owned += piece;
  EXPECT_TRUE(empty_owned.is_borrowed());
  EXPECT_EQ(empty_owned.as_str().data(), piece.data());

  // An empty slice changes nothing.
  CowStr unchanged = CowStr::borrowed("abc");
  unchanged += "";
  EXPECT_TRUE(unchanged.is_borrowed());

  // To a non-empty borrowed text: one copy with the combined capacity.
  CowStr grown = CowStr::borrowed("abc");
  grown += "defg";
  ASSERT_TRUE(grown.is_owned());
  EXPECT_EQ(text(grown.as_str()), "abcdefg");
  // 3 + 4 bytes. The text is already owned, so to_mut() hands out the existing String and its
  // capacity is the one the append chose.
  EXPECT_EQ(grown.to_mut().capacity(), 7u);
  // The buffer is exactly full at this point, so even one more byte makes it grow.
  grown += "h";
  EXPECT_EQ(text(grown.as_str()), "abcdefgh");

  // Appending a CowStr to an empty one takes it over whole.
  CowStr target = CowStr::borrowed("");
  target += CowStr::owned(String::from("owned"));
  EXPECT_TRUE(target.is_owned());
  target += CowStr::borrowed("!");
  EXPECT_EQ(text(target.as_str()), "owned!");
}

TEST(CowStr, ToMutAndClone) {
  CowStr cow = CowStr::borrowed("text");
  const CowStr same = cow.clone();
  EXPECT_TRUE(same.is_borrowed());
  // The first mutable access copies the borrowed text into a String held by cow. The reference
  // points into cow, so the push below shows there, while same still views the literal.
  String& owned = cow.to_mut();
  owned.push('!');
  EXPECT_TRUE(cow.is_owned());
  EXPECT_EQ(text(cow.as_str()), "text!");
  EXPECT_EQ(text(same.as_str()), "text");
  const CowStr copy = cow.clone();
  EXPECT_TRUE(copy.is_owned());
  // Cloning an owned text makes a second buffer, unlike the clone of a borrowed one above.
  EXPECT_NE(copy.as_str().data(), cow.as_str().data());
  EXPECT_EQ(text(cow.into_owned()), "text!");
}

} // namespace
} // namespace vesk

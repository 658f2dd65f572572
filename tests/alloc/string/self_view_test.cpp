// Appending and inserting a view of the receiver's own contents. Growing
// frees the block such a view points into (a stale read of it is what the
// address sanitizer reports, and what a release build may show as garbage
// once the allocator reuses the block), and an insertion moves the text the
// view covers.

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "alloc/src/wtf8/wtf8.h"
#include "core/src/fmt/format_args.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::view;

::std::string text(const String& s) { return ::std::string(view(s.as_str())); }

enum class Room { Exact, Spare };

String make(const char* initial, Room room) {
  const Str start = Str::from_utf8_unchecked(reinterpret_cast<const u8*>(initial), __builtin_strlen(initial));
  String s = String::from(start); // capacity exactly its length
  if (room == Room::Spare) s.reserve(64);
  return s;
}

TEST(SelfView, PushStrOfOwnText) {
  for (const Room room : {Room::Exact, Room::Spare}) {
    String whole = make("abcdefgh", room);
    whole.push_str(whole.as_str());
    EXPECT_EQ(text(whole), "abcdefghabcdefgh");

    String part = make("abcdefgh", room);
    part.push_str(part.as_str().substr(5, 8));
    EXPECT_EQ(text(part), "abcdefghfgh");
  }
}

TEST(SelfView, InsertStrOfOwnText) {
  const struct {
    const char* initial;
    usize index, from, to; // insert initial[from..to) at index
    const char* expected;
  } rows[] = {
      {"abcdefgh", 0, 4, 8, "efghabcdefgh"}, // the view lies after the gap
      {"abcdefgh", 8, 0, 4, "abcdefghabcd"}, // before it
      {"abcdef", 2, 1, 4, "abbcdcdef"},      // across it
      {"abcdef", 3, 0, 6, "abcabcdefdef"},   // the whole text, in the middle
      {"abcdef", 0, 0, 6, "abcdefabcdef"},
      {"abcdef", 6, 0, 6, "abcdefabcdef"},
      {"abcdef", 3, 3, 6, "abcdefdef"}, // starting at the gap
      {"h\xC3\xA9llo", 1, 1, 3, "h\xC3\xA9\xC3\xA9llo"},
  };
  for (const Room room : {Room::Exact, Room::Spare}) {
    for (const auto& row : rows) {
      String s = make(row.initial, room);
      s.insert_str(row.index, s.as_str().substr(row.from, row.to));
      EXPECT_EQ(text(s), row.expected) << row.initial << " at " << row.index << ", room " << static_cast<int>(room);
    }
  }
}

TEST(SelfView, ExtendFromOwnSlice) {
  Vec<u32> numbers = Vec<u32>::with_capacity(4);
  for (u32 i = 1; i <= 4; ++i) numbers.push(i);
  numbers.extend_from_slice(numbers.as_slice());
  numbers.extend_from_slice(numbers.as_slice().subslice(6, 8));
  EXPECT_EQ(::std::vector<u32>(numbers.begin(), numbers.end()), (::std::vector<u32>{1, 2, 3, 4, 1, 2, 3, 4, 3, 4}));

  // Elements copied one by one, which must be read from the new block.
  Vec<::std::string> words = Vec<::std::string>::with_capacity(2);
  words.push(::std::string(40, 'x'));
  words.push("short");
  words.extend_from_slice(words.as_slice());
  ASSERT_EQ(words.len(), 4u);
  EXPECT_EQ(words[2], ::std::string(40, 'x'));
  EXPECT_EQ(words[3], "short");
}

// Units D800 (a lead surrogate) last and DC00 (a trail surrogate) first:
// appending the buffer to itself joins the two in the middle.
TEST(SelfView, Wtf8PushesOfOwnBytes) {
  const u16 units[] = {0xDC00, 'a', 0xD800};
  const u16 twice[] = {0xDC00, 'a', 0xD800, 0xDC00, 'a', 0xD800};
  Wtf8Buf joined = Wtf8Buf::from_wide(Slice<u16>(units));
  joined.push_wtf8(joined.as_slice());
  EXPECT_EQ(joined, Wtf8Buf::from_wide(Slice<u16>(twice)));

  Wtf8Buf text = Wtf8Buf::from_str("abcdefgh");
  text.push_str(Str::from_utf8_unchecked(text.as_bytes().data() + 2, 3));
  EXPECT_EQ(text, Wtf8Buf::from_str("abcdefghcde"));

  Wtf8Buf target = Wtf8Buf::from_wide(Slice<u16>(twice));
  const Wtf8 middle = Wtf8::from_bytes_unchecked(target.as_bytes().subslice(3, 4));
  middle.clone_into(target);
  EXPECT_EQ(target, Wtf8Buf::from_str("a"));
}

// The arguments view the sink's own text, which the first write outgrows.
TEST(SelfView, StringFormattingItsOwnText) {
  String s = make("abcdefgh", Room::Exact);
  const Str own = s.as_str();
  ASSERT_TRUE(s.write_fmt(format_args<"[{}|{:>10}|{}]">(own, own.substr(0, 3), own)).is_ok());
  EXPECT_EQ(text(s), "abcdefgh[abcdefgh|       abc|abcdefgh]");
}

} // namespace
} // namespace vesk

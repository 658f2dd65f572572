// The character count against a naive count, at every alignment and across
// the word-at-a-time count's chunk boundaries.

#include "core/src/str/count.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace vesk;

usize naive_count(const u8* bytes, usize length) {
  usize count = 0;
  for (usize i = 0; i < length; ++i)
    if ((bytes[i] & 0xC0) != 0x80) ++count;
  return count;
}

// Valid text of exactly `length` bytes: characters of random widths (from
// `widths`), with ASCII where a wider one would not fit.
std::vector<u8> text_of(usize length, std::mt19937& random, const std::vector<usize>& widths) {
  static const u8 samples[5][4] = {{}, {'q'}, {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}};
  std::vector<u8> out;
  while (out.size() < length) {
    usize width = widths[random() % widths.size()];
    if (out.size() + width > length) width = 1;
    out.insert(out.end(), samples[width], samples[width] + width);
  }
  return out;
}

void expect_counts(const std::vector<u8>& text, usize offset) {
  alignas(8) static u8 storage[8 + 4096];
  ASSERT_LE(text.size(), sizeof storage - 8);
  u8* const bytes = storage + offset;
  std::copy(text.begin(), text.end(), bytes);
  const Str str = Str::from_utf8_unchecked(bytes, text.size());
  const usize expected = naive_count(bytes, text.size());
  EXPECT_EQ(core::str::count_chars(str), expected) << text.size() << " bytes at offset " << offset;
  // The word count also for short texts, which count_chars never gives it:
  // its fallback when no whole word fits.
  EXPECT_EQ(core::str::detail::do_count_chars(str), expected) << text.size() << " bytes at offset " << offset;
}

TEST(CountChars, EveryLengthUpTo300AtEveryAlignment) {
  std::mt19937 random(3);
  for (usize length = 0; length <= 300; ++length)
    for (usize offset = 0; offset < 8; ++offset) {
      expect_counts(text_of(length, random, {1, 2, 3, 4}), offset);
      expect_counts(text_of(length, random, {1}), offset);
      expect_counts(text_of(length, random, {2, 3, 4}), offset);
    }
}

// 192 words are 1536 bytes: the per-byte sums restart there. All-ASCII text
// drives every byte of an accumulator to its maximum, so a longer chunk
// would carry between bytes and miscount.
TEST(CountChars, AcrossChunkBoundaries) {
  std::mt19937 random(5);
  for (const usize base : {usize{1536}, usize{3072}})
    for (usize length = base - 40; length <= base + 40; ++length)
      for (usize offset = 0; offset < 8; ++offset) {
        expect_counts(text_of(length, random, {1}), offset);
        expect_counts(text_of(length, random, {1, 2, 3, 4}), offset);
      }
  expect_counts(text_of(4000, random, {1}), 0);
}

TEST(CountChars, KnownTexts) {
  EXPECT_EQ(core::str::count_chars(""), 0u);
  EXPECT_EQ(core::str::count_chars("h\xC3\xA9llo"), 5u);
  // Forty bytes of twenty two-byte characters: the word-at-a-time path.
  EXPECT_EQ(core::str::count_chars("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
            20u);
}

} // namespace

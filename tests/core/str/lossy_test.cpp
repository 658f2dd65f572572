// Utf8Chunks: chunk boundaries against the reference's maximal subparts, and
// the lossy decoding that they define.

#include "core/src/str/lossy.h"
#include "reference_utf8.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using vesk::testing::hex;
using vesk::testing::ReferenceUtf8;

// The chunks as offsets into `bytes`, checking on the way that each part
// lies where the previous one ended.
void chunks_of(const u8* bytes, usize length, std::vector<ReferenceUtf8::Chunk>& out) {
  out.clear();
  Utf8Chunks chunks(Slice<u8>(bytes, length));
  usize at = 0;
  while (true) {
    const Option<Utf8Chunk> next = chunks.next();
    if (next.is_none()) break;
    const Str valid = next->valid();
    const Slice<u8> invalid = next->invalid();
    const usize start = valid.is_empty() ? at : static_cast<usize>(valid.data() - bytes);
    const usize valid_end = start + valid.len();
    const usize invalid_start = invalid.is_empty() ? valid_end : static_cast<usize>(invalid.data() - bytes);
    if (start != at || invalid_start != valid_end) { // a gap: never equal to the reference
      out.push_back({~usize{0}, 0, 0});
      return;
    }
    at = invalid_start + invalid.len();
    out.push_back({start, valid_end, at});
    if (out.size() > length + 1) break; // an iterator that never ends
  }
}

std::string describe(const std::vector<ReferenceUtf8::Chunk>& chunks) {
  // Appended piece by piece: g++ 12 at -O3 reports a false overlap in the
  // temporaries of "[" + to_string(...) + ...
  std::string out;
  for (const auto& c : chunks) {
    out.append("[").append(std::to_string(c.valid_start)).append(",");
    out.append(std::to_string(c.valid_end)).append(",").append(std::to_string(c.invalid_end)).append(")");
  }
  return out;
}

class Differential {
public:
  void check(const u8* bytes, usize length) {
    ReferenceUtf8::get().chunks(bytes, length, expected);
    chunks_of(bytes, length, actual);
    if (expected == actual) return;
    if (++mismatches_ <= 5)
      ADD_FAILURE() << "[" << hex(bytes, length) << "]: expected " << describe(expected) << ", got "
                    << describe(actual);
  }
  ~Differential() { EXPECT_EQ(mismatches_, 0u) << "inputs whose chunks disagree with the reference"; }

private:
  std::vector<ReferenceUtf8::Chunk> expected, actual;
  usize mismatches_ = 0;
};

TEST(Utf8Chunks, EveryInputOfOneAndTwoBytes) {
  Differential diff;
  u8 buffer[2];
  for (u32 a = 0; a < 256; ++a) {
    buffer[0] = static_cast<u8>(a);
    diff.check(buffer, 1);
    for (u32 b = 0; b < 256; ++b) {
      buffer[1] = static_cast<u8>(b);
      diff.check(buffer, 2);
    }
  }
}

// Longer inputs from bytes on both sides of every boundary between byte
// classes that the decoder distinguishes: every three- and four-byte string
// of them.
TEST(Utf8Chunks, EveryThreeAndFourByteStringOfBoundaryBytes) {
  Differential diff;
  const u8 boundary[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                         0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  u8 buffer[4];
  for (const u8 a : boundary)
    for (const u8 b : boundary)
      for (const u8 c : boundary) {
        buffer[0] = a;
        buffer[1] = b;
        buffer[2] = c;
        diff.check(buffer, 3);
        for (const u8 d : boundary) {
          buffer[3] = d;
          diff.check(buffer, 4);
        }
      }
}

TEST(Utf8Chunks, RandomBrokenText) {
  Differential diff;
  std::mt19937 random(11);
  const std::vector<std::vector<u8>> tokens = {{'a'},
                                               {0xC3, 0xA9},
                                               {0xE2, 0x82, 0xAC},
                                               {0xF0, 0x9F, 0x98, 0x80},
                                               {0xF0, 0x9F, 0x98},
                                               {0xE2, 0x82},
                                               {0xED, 0xA0, 0x80},
                                               {0x80},
                                               {0xF5},
                                               {0xC0},
                                               {0xF4, 0x90, 0x80}};
  for (int n = 0; n < 20000; ++n) {
    std::vector<u8> text;
    const usize target = random() % 64;
    while (text.size() < target) {
      const auto& token = tokens[random() % tokens.size()];
      text.insert(text.end(), token.begin(), token.end());
    }
    diff.check(text.data(), text.size());
  }
}

// The lossy decoding that the chunks define: valid text, and one U+FFFD per
// non-empty invalid part.
std::string lossy(const std::string& bytes) {
  std::string out;
  for (const Utf8Chunk& chunk : Utf8Chunks(Slice<u8>(reinterpret_cast<const u8*>(bytes.data()), bytes.size()))) {
    out += vesk::testing::view(chunk.valid());
    if (!chunk.invalid().is_empty()) out += "\xEF\xBF\xBD";
  }
  return out;
}

TEST(Utf8Chunks, LossyDecodingReplacesMaximalSubparts) {
  const struct {
    std::string bytes, expected;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\xF0\x90\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"}, // the cut-off sequence is one replacement
      {"a\x80\x80"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},                                                    // each stray continuation byte is one
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate: its lead breaks at once
      {"\xE2\x82", "\xEF\xBF\xBD"},                             // cut off by the end of input
      {"\xE2\x28\xA1", "\xEF\xBF\xBD(\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lossy(c.bytes), c.expected) << hex(reinterpret_cast<const u8*>(c.bytes.data()), c.bytes.size());
}

TEST(Utf8Chunks, PartsAndRemainingSource) {
  const u8 bytes[] = {'a', 0xF0, 0x90, 0x80, 'b'};
  Utf8Chunks chunks{Slice<u8>(bytes)};
  const Option<Utf8Chunk> first = chunks.next();
  ASSERT_TRUE(first.is_some());
  EXPECT_EQ(vesk::testing::view(first->valid()), "a");
  EXPECT_EQ(first->invalid().data(), bytes + 1);
  EXPECT_EQ(first->invalid().len(), 3u);
  EXPECT_EQ(chunks.source().data(), bytes + 4);
  EXPECT_EQ(chunks.source().len(), 1u);

  const Option<Utf8Chunk> second = chunks.next();
  ASSERT_TRUE(second.is_some());
  EXPECT_EQ(vesk::testing::view(second->valid()), "b");
  EXPECT_TRUE(second->invalid().is_empty());
  EXPECT_TRUE(chunks.next().is_none());
  EXPECT_TRUE(chunks.next().is_none()); // stays exhausted

  EXPECT_TRUE(Utf8Chunks(Slice<u8>()).next().is_none());
}

} // namespace

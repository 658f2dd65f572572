// from_utf8 against a reference decoder: every input of one to three bytes,
// a large share of the four-byte ones, the ASCII fast path around word
// boundaries, and inputs that end at an unmapped page.

#include "core/src/str/converts.h"
#include "core/src/str/validations.h"
#include "reference_utf8.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using vesk::testing::hex;
using vesk::testing::ReferenceUtf8;

ReferenceUtf8::Verdict verdict_of(const u8* bytes, usize length) {
  const auto result = core::str::from_utf8(Slice<u8>(bytes, length));
  if (result.is_ok()) {
    // A valid input comes back as the same bytes, not a copy.
    const Str text = result.value();
    if (text.len() != length || (length != 0 && text.data() != bytes)) return {false, ~usize{0}, std::nullopt};
    return {true, length, std::nullopt};
  }
  const Utf8Error& error = result.error();
  std::optional<u8> error_len;
  if (error.error_len().is_some()) error_len = *error.error_len();
  return {false, error.valid_up_to(), error_len};
}

std::string describe(const ReferenceUtf8::Verdict& v) {
  if (v.valid) return "valid";
  return "error at " + std::to_string(v.valid_up_to) + " len " +
         (v.error_len ? std::to_string(*v.error_len) : std::string("none"));
}

// Compares one input; records the first few mismatches instead of flooding
// the log with millions of lines.
class Differential {
public:
  void check(const u8* bytes, usize length) {
    const auto expected = ReferenceUtf8::get().validate(bytes, length);
    const auto actual = verdict_of(bytes, length);
    if (expected == actual) return;
    if (++mismatches_ <= 5)
      ADD_FAILURE() << "[" << hex(bytes, length) << "]: expected " << describe(expected) << ", got "
                    << describe(actual);
  }
  ~Differential() { EXPECT_EQ(mismatches_, 0u) << "inputs that disagree with the reference"; }

private:
  usize mismatches_ = 0;
};

TEST(FromUtf8, EveryInputOfOneTwoAndThreeBytes) {
  Differential diff;
  alignas(8) u8 buffer[3];
  for (u32 a = 0; a < 256; ++a) {
    buffer[0] = static_cast<u8>(a);
    diff.check(buffer, 1);
    for (u32 b = 0; b < 256; ++b) {
      buffer[1] = static_cast<u8>(b);
      diff.check(buffer, 2);
      for (u32 c = 0; c < 256; ++c) {
        buffer[2] = static_cast<u8>(c);
        diff.check(buffer, 3);
      }
    }
  }
}

TEST(FromUtf8, FourByteInputs) {
  Differential diff;
  alignas(8) u8 buffer[4];
  // Every lead that may start a four-byte sequence with every second and
  // third byte, and fourth bytes on both sides of each range boundary.
  const u8 fourth[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xBE, 0xBF, 0xC0, 0xC2, 0xE0, 0xF4, 0xFF};
  for (u32 a = 0xF0; a <= 0xF4; ++a)
    for (u32 b = 0; b < 256; ++b)
      for (u32 c = 0; c < 256; ++c)
        for (const u8 d : fourth) {
          buffer[0] = static_cast<u8>(a);
          buffer[1] = static_cast<u8>(b);
          buffer[2] = static_cast<u8>(c);
          buffer[3] = d;
          diff.check(buffer, 4);
        }
  // And a uniform sample of all 2^32 inputs.
  std::mt19937 random(4);
  for (int n = 0; n < 2'000'000; ++n) {
    const u32 word = static_cast<u32>(random());
    __builtin_memcpy(buffer, &word, 4);
    diff.check(buffer, 4);
  }
}

TEST(FromUtf8, TheRulesOfRfc3629) {
  struct Case {
    std::vector<u8> bytes;
    bool valid;
    usize valid_up_to;
    int error_len; // -1: none
  };
  const Case cases[] = {
      {{}, true, 0, -1},
      {{0x00}, true, 1, -1},
      {{0xC2, 0x80}, true, 2, -1},
      {{0xF4, 0x8F, 0xBF, 0xBF}, true, 4, -1}, // U+10FFFF
      {{0xED, 0x9F, 0xBF}, true, 3, -1},       // U+D7FF, just below the surrogates
      {{0xC0, 0x80}, false, 0, 1},             // overlong NUL
      {{0xC1, 0xBF}, false, 0, 1},             // overlong
      {{0xE0, 0x9F, 0xBF}, false, 0, 1},       // overlong three-byte form
      {{0xF0, 0x8F, 0xBF, 0xBF}, false, 0, 1}, // overlong four-byte form
      {{0xED, 0xA0, 0x80}, false, 0, 1},       // surrogate U+D800
      {{0xF4, 0x90, 0x80, 0x80}, false, 0, 1}, // above U+10FFFF
      {{0xF5}, false, 0, 1},
      {{0xFF}, false, 0, 1},
      {{0x80}, false, 0, 1},        // lone continuation byte
      {{0xE2, 0x82}, false, 0, -1}, // cut off
      {{0xE2, 0x28, 0xA1}, false, 0, 1},
      {{0xE2, 0x82, 0x28}, false, 0, 2},
      {{0xF0, 0x90, 0x80, 0x28}, false, 0, 3},
      {{0xF0, 0x90, 0x80}, false, 0, -1},
      {{0xE0, 0x80}, false, 0, 1},                    // wrong second byte beats the end of input
      {{0x61, 0x62, 0xC3, 0xA9, 0xF0}, false, 4, -1}, // index of the failing sequence's first byte
      {{0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xFE, 0x61}, false, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.bytes.data(), c.bytes.size()));
    const auto result = core::str::from_utf8(Slice<u8>(c.bytes.data(), c.bytes.size()));
    ASSERT_EQ(result.is_ok(), c.valid);
    if (c.valid) continue;
    EXPECT_EQ(result.error().valid_up_to(), c.valid_up_to);
    if (c.error_len < 0)
      EXPECT_TRUE(result.error().error_len().is_none());
    else
      EXPECT_EQ(result.error().error_len(), Option<u8>(static_cast<u8>(c.error_len)));
  }
}

TEST(FromUtf8, SequenceLengthTable) {
  // The width of the encodings that start with each byte, from the
  // reference; 0 where no scalar value's encoding starts with it.
  usize expected[256] = {};
  for (u32 code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const auto bytes = ReferenceUtf8::encode(code);
    expected[bytes[0]] = bytes.size();
  }
  for (u32 b = 0; b < 256; ++b) EXPECT_EQ(core::str::utf8_char_width(static_cast<u8>(b)), expected[b]) << "byte " << b;
}

// The sixteen-byte steps start only at aligned ASCII and must stop at any
// non-ASCII byte inside a block, at every offset from the word boundary.
TEST(FromUtf8, AsciiBlocksAroundWordBoundaries) {
  Differential diff;
  alignas(8) u8 storage[8 + 96];
  const std::vector<std::vector<u8>> inserts = {
      {0x80}, {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}, {0xE2, 0x82}, {0xFF}};
  for (usize offset = 0; offset < 8; ++offset)
    for (usize length = 0; length <= 80; ++length) {
      u8* const bytes = storage + offset;
      for (usize k = 0; k < length; ++k) bytes[k] = 'a';
      diff.check(bytes, length);
      for (const auto& insert : inserts)
        for (usize at = 0; at + insert.size() <= length; ++at) {
          for (usize k = 0; k < length; ++k) bytes[k] = 'a';
          for (usize k = 0; k < insert.size(); ++k) bytes[at + k] = insert[k];
          diff.check(bytes, length);
        }
    }
}

TEST(FromUtf8, RandomMixedText) {
  Differential diff;
  std::mt19937 random(7);
  const std::vector<std::vector<u8>> tokens = {{'x'},
                                               {'y', 'z', ' ', 'q'},
                                               {0xC3, 0xA9},
                                               {0xE2, 0x82, 0xAC},
                                               {0xF0, 0x9F, 0x98, 0x80},
                                               {0xED, 0xA0, 0x80},
                                               {0x80},
                                               {0xF4, 0x90},
                                               {0xE0},
                                               {0xC0, 0xAF},
                                               {0xFE}};
  alignas(8) u8 storage[8 + 512];
  for (int n = 0; n < 20000; ++n) {
    std::vector<u8> text;
    const usize target = random() % 300;
    const bool clean = random() % 2 == 0; // half of the inputs are valid
    while (text.size() < target) {
      const auto& token = tokens[random() % (clean ? 5 : tokens.size())];
      const usize repeat = random() % 4 == 0 ? 1 + random() % 40 : 1;
      for (usize r = 0; r < repeat; ++r) text.insert(text.end(), token.begin(), token.end());
    }
    u8* const bytes = storage + random() % 8;
    std::copy(text.begin(), text.end(), bytes);
    diff.check(bytes, text.size());
  }
}

// Three pages with the outer two unmapped: an input that ends at the end of
// the middle page (or starts at its start) faults on any read beyond it.
class GuardedPage {
public:
  GuardedPage() {
    page_ = static_cast<usize>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(map, MAP_FAILED);
    base_ = static_cast<u8*>(map);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + 2 * page_, page_, PROT_NONE);
  }
  ~GuardedPage() { munmap(base_, 3 * page_); }
  u8* ending_with(usize length) const { return base_ + 2 * page_ - length; }
  u8* starting() const { return base_ + page_; }

private:
  usize page_;
  u8* base_;
};

TEST(FromUtf8, NeverReadsOutsideTheInput) {
  GuardedPage guard;
  const std::vector<u8> tails[] = {{}, {0xC3}, {0xE2, 0x82}, {0xF0, 0x9F, 0x98}, {0xC3, 0xA9}};
  for (usize length = 0; length <= 64; ++length)
    for (const auto& tail : tails) {
      if (tail.size() > length) continue;
      for (u8* bytes : {guard.ending_with(length), guard.starting()}) {
        for (usize k = 0; k < length; ++k) bytes[k] = 'a';
        std::copy(tail.begin(), tail.end(), bytes + length - tail.size());
        const auto expected = ReferenceUtf8::get().validate(bytes, length);
        EXPECT_EQ(verdict_of(bytes, length), expected) << length << " bytes";
      }
    }
}

TEST(FromUtf8Mut, ChecksAndKeepsTheWritableBytes) {
  u8 bytes[] = {'n', 'a', 0xC3, 0xAF, 'v', 'e'};
  const auto result = core::str::from_utf8_mut(SliceMut<u8>(bytes));
  ASSERT_TRUE(result.is_ok());
  const StrMut text = result.value();
  EXPECT_EQ(text.as_mut_ptr(), bytes);
  EXPECT_EQ(vesk::testing::view(text.as_str()), "na\xC3\xAFve");
  text.as_mut_ptr()[0] = 'N';
  EXPECT_EQ(vesk::testing::view(text.as_str()), "Na\xC3\xAFve");

  u8 broken[] = {'a', 0xC3, 'b'};
  const auto failed = core::str::from_utf8_mut(SliceMut<u8>(broken));
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error(), Utf8Error(1, u8{1}));
}

} // namespace

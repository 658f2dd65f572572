// The string case conversions: named cases, and a randomized comparison with
// a model built from the data files alone.

#include "alloc/src/str/case.h"
#include "core/unicode/ucd.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace vesk;
namespace ucd = vesk::testing::ucd;
using ucd::Data;
using ucd::Mapping;

::std::string std_string(const alloc::string::String& s) { return ::std::string(s.as_str().char_data(), s.len()); }
Str view(const ::std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }

TEST(StringCase, NamedCases) {
  struct Row {
    const char* input;
    const char* lower;
    const char* upper;
    const char* title;
    const char* fold;
  } rows[] = {
      {"", "", "", "", ""},
      {"Hello, World", "hello, world", "HELLO, WORLD", "Hello, world", "hello, world"},
      {"straße", "straße", "STRASSE", "Straße", "strasse"},
      {"ÿ", "ÿ", "Ÿ", "Ÿ", "ÿ"},
      {"İ", "i\u0307", "İ", "İ", "i\u0307"},
      {"ǆemal", "ǆemal", "ǄEMAL", "ǅemal", "ǆemal"},
      {"1st", "1st", "1ST", "1St", "1st"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ", "Οδος", "οδοσ"},
      {"Σ", "σ", "Σ", "Σ", "σ"},
      {"AΣB", "aσb", "AΣB", "Aσb", "aσb"},
      {"AΣ.", "aς.", "AΣ.", "Aς.", "aσ."},
      // Case-ignorable characters are skipped on both sides.
      {"A'Σ'", "a'ς'", "A'Σ'", "A'ς'", "a'σ'"},
      {"A\u0301Σ\u0301B", "a\u0301σ\u0301b", "A\u0301Σ\u0301B", "A\u0301σ\u0301b", "a\u0301σ\u0301b"},
      {".Σ", ".σ", ".Σ", ".Σ", ".σ"},
      {"ﬃ", "ﬃ", "FFI", "Ffi", "ffi"},
      {"\u0390", "\u0390", "\u0399\u0308\u0301", "\u0399\u0308\u0301", "\u03B9\u0308\u0301"},
      // Long enough for the 16-byte path, with the switch to characters in
      // the middle of a block.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ[`az{\x7F@Ä", "abcdefghijklmnopqrstuvwxyz[`az{\x7F@ä",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ[`AZ{\x7F@Ä", "Abcdefghijklmnopqrstuvwxyz[`az{\x7F@ä",
       "abcdefghijklmnopqrstuvwxyz[`az{\x7F@ä"},
  };
  for (const Row& row : rows) {
    const ::std::string input = row.input;
    EXPECT_EQ(std_string(alloc::str::to_lowercase(view(input))), row.lower) << input;
    EXPECT_EQ(std_string(alloc::str::to_uppercase(view(input))), row.upper) << input;
    EXPECT_EQ(std_string(alloc::str::word_to_titlecase(view(input))), row.title) << input;
    EXPECT_EQ(std_string(alloc::str::to_casefold_unnormalized(view(input))), row.fold) << input;
  }
}

TEST(StringCase, MapUppercaseSigmaLooksAroundThePosition) {
  // At the start; after a cased letter before a space; after a space; after
  // a sigma at the end.
  const ::std::string text = "ΣAΣ ΣΣ";
  ::std::vector<size_t> positions;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) == 0xCE && static_cast<unsigned char>(text[i + 1]) == 0xA3)
      positions.push_back(i);
  ASSERT_EQ(positions.size(), 4u);
  const char32_t expected[] = {U'σ', U'ς', U'σ', U'ς'};
  for (size_t k = 0; k < positions.size(); ++k)
    EXPECT_EQ(alloc::str::map_uppercase_sigma(view(text), positions[k]).to_u32(), expected[k]) << k;
}

// The model: per character from the data, final sigma from the data's
// properties.
void append_utf8(::std::string& out, uint32_t c) {
  u8 buffer[4];
  const usize n = Char::encode_utf8_raw(c, buffer);
  out.append(reinterpret_cast<const char*>(buffer), n);
}

bool cased(const Data& d, uint32_t c) {
  return d.has(c, ucd::LOWERCASE) || d.has(c, ucd::UPPERCASE) || d.category[c] == "Lt";
}

uint32_t model_sigma(const Data& d, const ::std::vector<uint32_t>& chars, size_t i) {
  size_t k = i;
  while (k > 0 && d.has(chars[k - 1], ucd::CASE_IGNORABLE)) --k;
  if (k == 0 || !cased(d, chars[k - 1])) return 0x3C3;
  size_t j = i + 1;
  while (j < chars.size() && d.has(chars[j], ucd::CASE_IGNORABLE)) ++j;
  return j < chars.size() && cased(d, chars[j]) ? 0x3C3 : 0x3C2;
}

enum class Kind { Lower, Upper, Title, Fold };

::std::string model(const Data& d, const ::std::vector<uint32_t>& chars, Kind kind) {
  ::std::string out;
  bool seen_cased = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    const uint32_t c = chars[i];
    Mapping m;
    if (kind == Kind::Upper) {
      m = Data::full(d.upper, c);
    } else if (kind == Kind::Fold) {
      m = Data::full(d.fold, c);
    } else if (kind == Kind::Title && !seen_cased) {
      seen_cased = cased(d, c);
      m = seen_cased ? Data::full(d.title, c) : Mapping{c};
    } else {
      m = c == 0x3A3 ? Mapping{model_sigma(d, chars, i)} : Data::full(d.lower, c);
    }
    for (uint32_t r : m) append_utf8(out, r);
  }
  return out;
}

TEST(StringCase, RandomTextAgreesWithTheModel) {
  ::std::string error;
  const Data* d = ucd::load(&error);
  ASSERT_NE(d, nullptr) << "the Unicode data files are required: " << error;
  // Characters that exercise the rules, mixed with ASCII runs (the 16-byte
  // path) and arbitrary scalar values.
  // Some results take more UTF-8 bytes than their input (U+023F and U+0149
  // uppercased, U+023A lowercased), some fewer (U+017F and U+2C65
  // uppercased, U+1E9E and U+212A lowercased): runs of them move the output
  // away from the input's length both ways.
  const uint32_t interesting[] = {0x3A3, 0x3C3,  0x3C2, 0xDF,   0x130,  0x131,  0x1C6,   0x1C5,   0x301, 0x2E, 0x27,
                                  0x3A,  0xFB03, 0x390, 0x1E9E, 0x10D0, 0x13A0, 0xAB70,  0x1E900, 0xB5,  0xFF, 0x23F,
                                  0x23A, 0x2C65, 0x149, 0x17F,  0x212A, 0x1F80, 0x10400, 0x10428, 0x2C7E};
  ::std::mt19937 engine(12345);
  auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
  for (int round = 0; round < 6000; ++round) {
    ::std::vector<uint32_t> chars;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) {
      const unsigned pick = rng() % 9;
      uint32_t c;
      if (pick < 3) {
        c = 0x20 + rng() % 0x5F;
      } else if (pick < 5) {
        c = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
      } else if (pick < 6) {
        // A whole ASCII block, so the word path runs between characters.
        for (int k = 0; k < 16; ++k) chars.push_back(0x20 + rng() % 0x5F);
        continue;
      } else if (pick < 7) {
        // Where the cased scripts are: two- and three-byte characters.
        do c = 0x80 + rng() % (rng() % 2 == 0 ? 0x780 : 0x1FF80);
        while (c >= 0xD800 && c <= 0xDFFF);
      } else if (pick < 8) {
        // A run of one character, so that growth or shrinking accumulates.
        c = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
        for (int k = 0; k < 30; ++k) chars.push_back(c);
      } else {
        do c = rng() % 0x110000;
        while (c >= 0xD800 && c <= 0xDFFF);
      }
      chars.push_back(c);
    }
    ::std::string input;
    for (uint32_t c : chars) append_utf8(input, c);
    ASSERT_EQ(std_string(alloc::str::to_lowercase(view(input))), model(*d, chars, Kind::Lower)) << round;
    ASSERT_EQ(std_string(alloc::str::to_uppercase(view(input))), model(*d, chars, Kind::Upper)) << round;
    ASSERT_EQ(std_string(alloc::str::word_to_titlecase(view(input))), model(*d, chars, Kind::Title)) << round;
    ASSERT_EQ(std_string(alloc::str::to_casefold_unnormalized(view(input))), model(*d, chars, Kind::Fold)) << round;
  }
}

// Leading ASCII is converted a block at a time: 16 bytes, or 32 where the
// processor has AVX2 and the text is 256 bytes or longer, four blocks per
// ASCII test while they last. The first non-ASCII character, at every
// offset of those steps, hands over to the character path; the output must
// not depend on where that happens. Letters next to the ranges ('@', '[',
// '`', '{') are what a wrong range test would change.
TEST(StringCase, AsciiBlocksHandOverAtEveryOffset) {
  ::std::string error;
  const Data* d = ucd::load(&error);
  ASSERT_NE(d, nullptr) << "the Unicode data files are required: " << error;
  const char letters[] = "@AMZ[`amz{ 09~";
  ::std::vector<size_t> lengths;
  for (size_t len = 0; len <= 400; ++len) lengths.push_back(len);
  for (const size_t len : {1000, 4096}) lengths.push_back(len);
  for (const size_t len : lengths) {
    for (const bool ascii_only : {true, false}) {
      ::std::vector<uint32_t> chars;
      for (size_t i = 0; i < len; ++i) chars.push_back(static_cast<unsigned char>(letters[(i * 5) % 14]));
      if (!ascii_only) {
        for (const uint32_t c : {0xE9u, 0x3A3u, uint32_t{'B'}, uint32_t{'y'}})
          chars.push_back(c); // é, capital sigma, more ASCII
        for (uint32_t i = 0; i < 40; ++i) chars.push_back('a' + i % 26);
      }
      ::std::string input;
      for (uint32_t c : chars) append_utf8(input, c);
      ASSERT_EQ(std_string(alloc::str::to_lowercase(view(input))), model(*d, chars, Kind::Lower)) << len;
      ASSERT_EQ(std_string(alloc::str::to_uppercase(view(input))), model(*d, chars, Kind::Upper)) << len;
      ASSERT_EQ(std_string(alloc::str::to_casefold_unnormalized(view(input))), model(*d, chars, Kind::Fold)) << len;
    }
  }
}

} // namespace

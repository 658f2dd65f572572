// String from UTF-8 and UTF-16: storage reuse, the lossy forms and the
// error values with their messages.

#include "alloc/src/string/string.h"
#include "core/src/char/decode_utf16.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::view;

// Copies the bytes into a Vec that the caller can move into a conversion. The length is passed
// explicitly, so bytes that are not valid UTF-8 go through unchanged.
Vec<u8> bytes_of(const std::string& s) {
  return Vec<u8>::from_slice(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
}
std::string text(Str s) { return std::string(view(s)); }

TEST(FromUtf8, ValidBytesKeepTheirStorage) {
  Vec<u8> bytes = bytes_of("grüße");
  // The address is noted before the move; finding it again in the String shows that the bytes were
  // checked in place and the block taken over.
  const u8* block = bytes.as_ptr();
  auto result = String::from_utf8(std::move(bytes));
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value().as_bytes().data(), block);
  EXPECT_EQ(text(result.value().as_str()), "grüße");
}

TEST(FromUtf8, InvalidBytesComeBackWithTheError) {
  Vec<u8> bytes = bytes_of("ab\x80z");
  const u8* block = bytes.as_ptr();
  auto result = String::from_utf8(std::move(bytes));
  ASSERT_TRUE(result.is_err());
  FromUtf8Error& error = result.error();
  // a and b are valid, and the stray continuation byte at index 2 ends the valid prefix.
  EXPECT_EQ(error.utf8_error().valid_up_to(), 2u);
  EXPECT_EQ(testing::format(format_args<"{}">(error)), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(error.as_bytes().len(), 4u);
  // The error owns the rejected vector, so a caller gets back all four bytes in their original
  // block.
  Vec<u8> back = error.into_bytes();
  EXPECT_EQ(back.as_ptr(), block);

  // E2 82 is the start of a three-byte sequence that more input could complete, so the message
  // says incomplete and gives no length for the bad part.
  auto cut = String::from_utf8(bytes_of("\xE2\x82"));
  ASSERT_TRUE(cut.is_err());
  EXPECT_EQ(testing::format(format_args<"{}">(cut.error())), "incomplete utf-8 byte sequence from index 0");
}

struct LossyCase {
  std::string input;
  std::string expected;
};
// A replacement covers the longest start of a possible sequence. ED cannot be followed by A0, nor
// F4 by 90, so in those rows each byte is replaced alone. In E2 28 A1 the 28 is an ordinary "("
// and survives between two replacements. Each row must hold at least one invalid sequence, because
// the test below expects an owned result and a failing strict conversion.
const LossyCase LOSSY_CASES[] = {
    {"a\xF0\x90\x80"
     "b",
     "a\uFFFDb"}, // a cut-off sequence is one replacement
    {"a\x80\x80"
     "b",
     "a\uFFFD\uFFFDb"},                     // each stray continuation byte is one
    {"\xC0\x80", "\uFFFD\uFFFD"},           // overlong NUL
    {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
    {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"ok\xE2\x28\xA1", "ok\uFFFD(\uFFFD"},
    {"\xFF", "\uFFFD"},
    {"tail\xE2\x82", "tail\uFFFD"},
    {"é\xF5x€", "é\uFFFDx€"},
};

TEST(FromUtf8Lossy, ValidInputIsBorrowedWithoutACopy) {
  for (const std::string& valid : {std::string("plain"), std::string("héllo wörld 😀"), std::string()}) {
    const Slice<u8> bytes(reinterpret_cast<const u8*>(valid.data()), valid.size());
    CowStr result = String::from_utf8_lossy(bytes);
    EXPECT_TRUE(result.is_borrowed()) << valid;
    EXPECT_EQ(text(result.as_str()), valid);
    // With empty input there is no byte to locate, so the borrowed state and the text are all that
    // is checked.
    if (!valid.empty()) {
      EXPECT_EQ(result.as_str().data(), bytes.data());
    }
  }
}

TEST(FromUtf8Lossy, InvalidRunsBecomeReplacementCharacters) {
  for (const LossyCase& c : LOSSY_CASES) {
    const Slice<u8> bytes(reinterpret_cast<const u8*>(c.input.data()), c.input.size());
    CowStr result = String::from_utf8_lossy(bytes);
    EXPECT_TRUE(result.is_owned());
    EXPECT_EQ(text(result.as_str()), c.expected);
    // The three lossy routes agree.
    EXPECT_EQ(text(String::from_utf8_lossy_owned(bytes_of(c.input)).as_str()), c.expected);
    // Third route: the strict conversion fails first, and its error then repairs the bytes it
    // kept.
    auto failed = String::from_utf8(bytes_of(c.input));
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(text(failed.error().into_utf8_lossy().as_str()), c.expected);
  }
  // The new String starts with the input's length as its capacity.
  const std::string five = "a\xF0\x90\x80"
                           "b";
  CowStr owned = String::from_utf8_lossy(Slice<u8>(reinterpret_cast<const u8*>(five.data()), five.size()));
  // The three bytes F0 90 80 become the three bytes of U+FFFD, so the result is 5 bytes long too
  // and never outgrows the starting capacity.
  EXPECT_EQ(owned.into_owned().capacity(), 5u);
}

TEST(FromUtf8Lossy, OwnedFormReusesAValidVector) {
  Vec<u8> bytes = bytes_of("fine as it is");
  const u8* block = bytes.as_ptr();
  const String s = String::from_utf8_lossy_owned(std::move(bytes));
  // Valid bytes need no repair, so the vector's block becomes the String's.
  EXPECT_EQ(s.as_bytes().data(), block);
}

// Gives the expected text for a code point. The value is not checked, so callers must pass no
// surrogates. The encoded view points into the local buffer and is copied into the returned string
// before that buffer goes.
std::string utf8_of(u32 code) {
  u8 buffer[4];
  return std::string(view(Char::from_u32_unchecked(code).encode_utf8(buffer)));
}

// Every single unit: a non-surrogate is its own character, a surrogate
// alone fails the strict form and is U+FFFD in the lossy one.
TEST(FromUtf16, EverySingleUnit) {
  // The counter is wider than a unit on purpose: a u16 would wrap from FFFF to 0 and the loop
  // would not end. The ASSERT forms in the body stop at the first failing unit instead of
  // reporting thousands.
  for (u32 unit = 0; unit <= 0xFFFF; ++unit) {
    const u16 units[] = {static_cast<u16>(unit)};
    auto strict = String::from_utf16(Slice<u16>(units));
    const String lossy = String::from_utf16_lossy(Slice<u16>(units));
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      ASSERT_TRUE(strict.is_err()) << unit;
      ASSERT_EQ(text(lossy.as_str()), "\uFFFD") << unit;
    } else {
      ASSERT_TRUE(strict.is_ok()) << unit;
      ASSERT_EQ(text(strict.value().as_str()), utf8_of(unit)) << unit;
      ASSERT_EQ(text(lossy.as_str()), utf8_of(unit)) << unit;
    }
  }
}

TEST(FromUtf16, EverySurrogatePairCombines) {
  for (u32 high = 0xD800; high <= 0xDBFF; ++high) {
    // Low surrogates are sampled: steps of 1 up to DC10, then jumps of 37 that land on DFF7, then
    // steps of 1 up to DFFF. That tries 52 values for each high surrogate, with both edges of the
    // range covered.
    for (u32 low = 0xDC00; low <= 0xDFFF; low += (low < 0xDC10 || low > 0xDFF0) ? 1 : 37) {
      const u16 units[] = {static_cast<u16>(high), static_cast<u16>(low)};
      auto s = String::from_utf16(Slice<u16>(units));
      ASSERT_TRUE(s.is_ok()) << high << " " << low;
      // Each half carries ten bits above 10000. For D83D DE00 that is 10000 + (3D << 10) + 200 =
      // 1F600, in hex.
      ASSERT_EQ(text(s.value().as_str()), utf8_of(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)));
    }
  }
}

TEST(FromUtf16, SequencesStrictAndLossy) {
  struct Case {
    std::vector<u16> units;
    bool ok;
    // Also the expected strict result in the rows where ok is true, since the two forms differ
    // only on lone surrogates.
    std::string lossy;
  };
  // A unit that fails to complete a pair is looked at again in its own right: in D800 D800 DC00
  // the first is alone, and the second joins DC00 to make U+10000.
  const Case cases[] = {
      {{0x61, 0x62}, true, "ab"},
      {{0xD83D, 0xDE00}, true, "😀"},
      {{0xD800, 0x0061}, false, "\uFFFDa"},      // a high surrogate without its low
      {{0xDC00, 0xD800}, false, "\uFFFD\uFFFD"}, // reversed pair
      {{0x61, 0xD800}, false, "a\uFFFD"},        // cut off at the end
      {{0xD800, 0xD800, 0xDC00}, false, "\uFFFD\U00010000"},
      {{}, true, ""},
  };
  for (const Case& c : cases) {
    const Slice<u16> units(c.units.data(), c.units.size());
    auto strict = String::from_utf16(units);
    EXPECT_EQ(strict.is_ok(), c.ok) << c.lossy;
    if (strict.is_ok()) {
      EXPECT_EQ(text(strict.value().as_str()), c.lossy);
    } else {
      EXPECT_EQ(strict.error().kind(), FromUtf16ErrorKind::LoneSurrogate);
    }
    EXPECT_EQ(text(String::from_utf16_lossy(units).as_str()), c.lossy);
  }
  const u16 two[] = {0x61, 0x62};
  EXPECT_EQ(String::from_utf16(Slice<u16>(two)).value().capacity(), 2u); // one byte per unit to start
}

TEST(FromUtf16, ByteFormsReadTheirByteOrder) {
  // Both arrays hold the units 0061 D83D DE00, with the bytes of each unit swapped between them.
  const u8 le[] = {0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  const u8 be[] = {0x00, 0x61, 0xD8, 0x3D, 0xDE, 0x00};
  EXPECT_EQ(text(String::from_utf16le(Slice<u8>(le)).value().as_str()), "a😀");
  EXPECT_EQ(text(String::from_utf16be(Slice<u8>(be)).value().as_str()), "a😀");
  EXPECT_EQ(text(String::from_utf16le_lossy(Slice<u8>(le)).as_str()), "a😀");
  EXPECT_EQ(text(String::from_utf16be_lossy(Slice<u8>(be)).as_str()), "a😀");

  // The last byte has no partner. The strict forms reject the input for its length, while the
  // lossy ones decode the whole units and add one U+FFFD for the leftover: 61 00 is a in
  // little-endian and U+6100 in big-endian order.
  const u8 odd[] = {0x61, 0x00, 0x62};
  auto strict = String::from_utf16le(Slice<u8>(odd));
  ASSERT_TRUE(strict.is_err());
  EXPECT_EQ(strict.error().kind(), FromUtf16ErrorKind::OddNumberOfBytes);
  EXPECT_EQ(String::from_utf16be(Slice<u8>(odd)).error().kind(), FromUtf16ErrorKind::OddNumberOfBytes);
  EXPECT_EQ(text(String::from_utf16le_lossy(Slice<u8>(odd)).as_str()), "a\uFFFD");
  EXPECT_EQ(text(String::from_utf16be_lossy(Slice<u8>(odd)).as_str()), "\u6100\uFFFD");

  // The units D800 0061: the length is even, so the strict form gets as far as the surrogate and
  // reports that instead.
  const u8 lone_le[] = {0x00, 0xD8, 0x61, 0x00};
  EXPECT_EQ(String::from_utf16le(Slice<u8>(lone_le)).error().kind(), FromUtf16ErrorKind::LoneSurrogate);
  EXPECT_EQ(text(String::from_utf16le_lossy(Slice<u8>(lone_le)).as_str()), "\uFFFDa");
}

TEST(DecodeUtf16, YieldsCharactersAndUnpairedSurrogatesInOrder) {
  const u16 units[] = {0x61, 0xD800, 0x62, 0xDC00, 0xD83D, 0xDE00, 0xDBFF};
  DecodeUtf16 decoder = decode_utf16(Slice<u16>(units));
  // Seven units give six items, as D83D DE00 combine. The 62 after D800 is read while looking for
  // a low half and must still come out as the next item. The type is signed and wide enough for
  // negated units.
  const i64 expected[] = {0x61, -0xD800, 0x62, -0xDC00, 0x1F600, -0xDBFF}; // negative: the error's unit
  for (const i64 want : expected) {
    auto item = decoder.next();
    ASSERT_TRUE(item.is_some());
    if (want >= 0) {
      ASSERT_TRUE(item->is_ok()) << want;
      EXPECT_EQ(item->value().to_u32(), static_cast<u32>(want));
    } else {
      ASSERT_TRUE(item->is_err()) << want;
      EXPECT_EQ(item->error().unpaired_surrogate(), static_cast<u16>(-want));
    }
  }
  EXPECT_TRUE(decoder.next().is_none());
}

TEST(Utf16Errors, Messages) {
  EXPECT_EQ(testing::format(format_args<"{}">(FromUtf16Error(FromUtf16ErrorKind::LoneSurrogate))),
            "invalid utf-16: lone surrogate found");
  EXPECT_EQ(testing::format(format_args<"{}">(FromUtf16Error(FromUtf16ErrorKind::OddNumberOfBytes))),
            "invalid utf-16: odd number of bytes");
  EXPECT_EQ(testing::format(format_args<"{}">(DecodeUtf16Error(0xD800))), "unpaired surrogate found: d800");
  // The unit is printed as lowercase hex digits without a prefix.
  EXPECT_EQ(testing::format(format_args<"{}">(DecodeUtf16Error(0xDC0A))), "unpaired surrogate found: dc0a");
}

} // namespace
} // namespace vesk

// Slicing a Str by byte range: the rule that names the failing end, with
// the character it falls inside (by its Debug) and that character's bytes.

#include "core/src/panic/location.h"
#include "core/src/str/slice_error.h"
#include "core/src/str/str.h"
#include "support/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vesk;
using vesk::testing::ReportCase;

constexpr Str TWO_BYTE = "a\xC3\xA9z";         // a é z: é is bytes 1..3
constexpr Str FOUR_BYTE = "x\xF0\x9F\x98\x80"; // x 😀: the emoji is bytes 1..5
constexpr Str COMBINING = "e\xCC\x81!";        // e U+0301 !: the accent is bytes 1..3, shown escaped

// clang-format off
TEST(StrSlice, ReportsTheFirstFailingRule) {
  const ReportCase cases[] = {
      {__LINE__, [] { (void)TWO_BYTE.substr(2, 3); }, "start byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3 of string)"},
      {__LINE__, [] { (void)TWO_BYTE.substr(0, 2); }, "end byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3 of string)"},
      {__LINE__, [] { (void)TWO_BYTE.substr(5, 6); }, "start byte index 5 is out of bounds for string of length 4"},
      {__LINE__, [] { (void)TWO_BYTE.substr(2, 9); }, "end byte index 9 is out of bounds for string of length 4"},
      // An inverted range is reported before a start inside a character.
      {__LINE__, [] { (void)TWO_BYTE.substr(2, 1); }, "byte range starts at 2 but ends at 1"},
      {__LINE__, [] { (void)TWO_BYTE.substr(4, 0); }, "byte range starts at 4 but ends at 0"},
      // The lead byte one, two and three bytes back.
      {__LINE__, [] { (void)FOUR_BYTE.substr(2, 5); }, "start byte index 2 is not a char boundary; it is inside '\xF0\x9F\x98\x80' (bytes 1..5 of string)"},
      {__LINE__, [] { (void)FOUR_BYTE.substr(3, 5); }, "start byte index 3 is not a char boundary; it is inside '\xF0\x9F\x98\x80' (bytes 1..5 of string)"},
      {__LINE__, [] { (void)FOUR_BYTE.substr(0, 4); }, "end byte index 4 is not a char boundary; it is inside '\xF0\x9F\x98\x80' (bytes 1..5 of string)"},
      {__LINE__, [] { (void)COMBINING.substr(2, 4); }, "start byte index 2 is not a char boundary; it is inside '\\u{301}' (bytes 1..3 of string)"},
      // Called for a slice that is fine, the reporter still says something.
      {__LINE__, [] { core::str::slice_error_fail(TWO_BYTE, 1, 3, Location::caller()); }, "end byte index 3 is out of bounds for string of length 4"},
      {__LINE__, [] { core::str::slice_error_fail_ct(Location::caller()); }, "failed to slice string"},
  };
  VESK_EXPECT_REPORTS(cases);
}
// clang-format on

TEST(StrSlice, BoundariesSlice) {
  EXPECT_TRUE(TWO_BYTE.substr(1, 3) == Str("\xC3\xA9"));
  EXPECT_TRUE(TWO_BYTE.substr(4, 4).is_empty());
  EXPECT_TRUE(TWO_BYTE.substr(0, 4) == TWO_BYTE);
  EXPECT_EQ(FOUR_BYTE.substr(1, 5).data(), FOUR_BYTE.data() + 1);
  static_assert(Str("h\xC3\xA9llo").substr(3, 6) == Str("llo"));
}

// Every begin and end up to two past the end of a text with characters of
// each width, against the rule worked out from the characters themselves.
TEST(StrSlice, EveryRangeOfAMixedText) {
  struct Piece {
    const char* bytes;
    const char* debug;
  };
  const Piece pieces[] = {{"a", "'a'"},
                          {"\xC3\xA9", "'\xC3\xA9'"},
                          {"\xE2\x82\xAC", "'\xE2\x82\xAC'"},
                          {"\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'"},
                          {"\xCC\x81", "'\\u{301}'"},
                          {"z", "'z'"}};
  ::std::string bytes;
  struct Owner {
    usize start, end;
    const char* debug;
  };
  ::std::vector<Owner> owner; // per byte: the character it belongs to
  for (const Piece& p : pieces) {
    const usize start = bytes.size();
    bytes += p.bytes;
    for (usize i = start; i < bytes.size(); ++i) owner.push_back({start, bytes.size(), p.debug});
  }
  const Str text = Str::from_utf8_unchecked(bytes.data(), bytes.size());
  const usize n = bytes.size();
  const auto boundary = [&](usize i) { return i == n || (i < n && owner[i].start == i); };
  const auto inside = [&](const char* which, usize i) {
    return ::std::string(which) + " byte index " + ::std::to_string(i) + " is not a char boundary; it is inside " +
           owner[i].debug + " (bytes " + ::std::to_string(owner[i].start) + ".." + ::std::to_string(owner[i].end) +
           " of string)";
  };
  for (usize begin = 0; begin <= n + 2; ++begin) {
    for (usize end = 0; end <= n + 2; ++end) {
      ::std::string expected;
      if (begin > n)
        expected = "start byte index " + ::std::to_string(begin) + " is out of bounds for string of length " +
                   ::std::to_string(n);
      else if (end > n)
        expected =
            "end byte index " + ::std::to_string(end) + " is out of bounds for string of length " + ::std::to_string(n);
      else if (begin > end)
        expected = "byte range starts at " + ::std::to_string(begin) + " but ends at " + ::std::to_string(end);
      else if (!boundary(begin))
        expected = inside("start", begin);
      else if (!boundary(end))
        expected = inside("end", end);
      Str got;
      const vesk::testing::Caught caught = vesk::testing::catch_panic([&] { got = text.substr(begin, end); });
      EXPECT_EQ(caught.message, expected) << begin << ".." << end;
      if (expected.empty()) {
        EXPECT_EQ(::std::string(got.char_data(), got.len()), bytes.substr(begin, end - begin)) << begin << ".." << end;
      }
    }
  }
}

} // namespace

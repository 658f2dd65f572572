// Slicing WTF-8 by byte range: the Str slicing messages for the ends and
// their order, and "not a code point boundary" inside a sequence.

#include "alloc/src/wtf8/wtf8.h"
#include "support/report.h"

#include <gtest/gtest.h>

namespace {

using namespace vesk;
using vesk::testing::ReportCase;

// 'a', a lone lead surrogate (bytes 1..4), 'b'.
Wtf8Buf lone_surrogate() {
  const u16 units[] = {'a', 0xD800, 'b'};
  return Wtf8Buf::from_wide(Slice<u16>(units));
}
// A surrogate pair, which is one 4-byte sequence.
Wtf8Buf pair() {
  const u16 units[] = {0xD83D, 0xDE00};
  return Wtf8Buf::from_wide(Slice<u16>(units));
}

// clang-format off
TEST(Wtf8Slice, ReportsTheFirstFailingRule) {
  const ReportCase cases[] = {
      {__LINE__, [] { (void)lone_surrogate().as_slice().substr(2, 4); }, "byte index 2 is not a code point boundary"},
      {__LINE__, [] { (void)lone_surrogate().as_slice().substr(1, 3); }, "byte index 3 is not a code point boundary"},
      {__LINE__, [] { (void)lone_surrogate().as_slice().substr(6, 6); }, "start byte index 6 is out of bounds for string of length 5"},
      {__LINE__, [] { (void)lone_surrogate().as_slice().substr(0, 6); }, "end byte index 6 is out of bounds for string of length 5"},
      {__LINE__, [] { (void)lone_surrogate().as_slice().substr(3, 1); }, "byte range starts at 3 but ends at 1"},
      {__LINE__, [] { (void)pair().as_slice().substr(0, 2); }, "byte index 2 is not a code point boundary"},
  };
  VESK_EXPECT_REPORTS(cases);
}
// clang-format on

TEST(Wtf8Slice, BoundariesSlice) {
  const Wtf8Buf text = lone_surrogate();
  const Wtf8 middle = text.as_slice().substr(1, 4);
  EXPECT_EQ(middle.len(), 3u);
  EXPECT_TRUE(middle.next_surrogate(0).is_some());
  EXPECT_TRUE(text.as_slice().substr(4, 5).as_str().is_some());
  EXPECT_TRUE(text.as_slice().substr(5, 5).is_empty());
}

} // namespace

// Slicing checks: the start/end/length rule of exclusive ranges, the checks
// of inclusive ranges, index bounds and copy_from_slice, each with its exact
// message at the caller's line.

#include "core/src/ops/range_debug.h"
#include "core/src/slice/index.h"
#include "core/src/slice/slice.h"
#include "support/report.h"
#include "support/sink.h"

#include <gtest/gtest.h>

namespace {

using namespace vesk;
using core::ops::Range;
using core::ops::RangeInclusive;
using core::slice::index::RangeError;
using core::slice::index::try_range;
using vesk::testing::ReportCase;

constexpr int FIVE_ITEMS[5] = {10, 11, 12, 13, 14};
constexpr Slice<int> FIVE(FIVE_ITEMS);
int writable[5];
constexpr usize USIZE_MAX = ~usize{0};

// clang-format off
TEST(SliceIndex, ExclusiveRangesAndIndices) {
  const ReportCase cases[] = {
      {__LINE__, [] { (void)FIVE.subslice(3, 2); }, "slice index starts at 3 but ends at 2"},
      {__LINE__, [] { (void)FIVE.subslice(2, 7); }, "range end index 7 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.subslice(6, 7); }, "range start index 6 out of range for slice of length 5"},
      // A start beyond the length wins over an inverted range.
      {__LINE__, [] { (void)FIVE.subslice(6, 2); }, "range start index 6 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.from(6); }, "range start index 6 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.to(9); }, "range end index 9 out of range for slice of length 5"},
      {__LINE__, [] { (void)SliceMut<int>(writable).subslice(4, 3); }, "slice index starts at 4 but ends at 3"},
      {__LINE__, [] { (void)FIVE[5]; }, "index out of bounds: the len is 5 but the index is 5"},
      {__LINE__, [] { (void)SliceMut<int>(writable)[USIZE_MAX]; }, "index out of bounds: the len is 5 but the index is 18446744073709551615"},
  };
  VESK_EXPECT_REPORTS(cases);
  EXPECT_EQ(FIVE.subslice(5, 5).len(), 0u);
  EXPECT_EQ(FIVE.subslice(1, 4).data(), FIVE_ITEMS + 1);
}

// The end is checked first, against the length itself, and reported as the
// exclusive end it stands for (it once named the inclusive end, which reads
// as in range); an empty range start..=start-1 is valid.
TEST(SliceIndex, InclusiveRanges) {
  const ReportCase cases[] = {
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{0, 5}); }, "range end index 6 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{9, 5}); }, "range end index 6 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{2, USIZE_MAX - 1}); }, "range end index 18446744073709551615 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{0, USIZE_MAX}); }, "range end index 18446744073709551615 is the maximum index: an inclusive range cannot end there (slice of length 5)"},
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{4, 2}); }, "slice index starts at 4 but ends at 3"},
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{7, 1}); }, "range start index 7 out of range for slice of length 5"},
      {__LINE__, [] { (void)FIVE.subslice(RangeInclusive{0, 6, true}); }, "range end index 6 out of range for slice of length 5"},
      {__LINE__, [] { (void)SliceMut<int>(writable).subslice(RangeInclusive{3, 1}); }, "slice index starts at 3 but ends at 2"},
  };
  VESK_EXPECT_REPORTS(cases);

  const struct {
    RangeInclusive range;
    Range expected;
  } valid[] = {
      {{0, 4}, {0, 5}},       {{3, 2}, {3, 3}}, {{0, 0}, {0, 1}},
      {{1, 5, true}, {5, 5}}, // exhausted: the empty range at its end
      {{4, 2, true}, {2, 2}}, // exhausted ranges are never inverted
  };
  for (const auto& v : valid) {
    const Slice<int> got = FIVE.subslice(v.range);
    EXPECT_EQ(got.data(), FIVE_ITEMS + v.expected.start) << v.range.start << "..=" << v.range.end;
    EXPECT_EQ(got.len(), v.expected.end - v.expected.start) << v.range.start << "..=" << v.range.end;
  }
}

TEST(SliceIndex, RangeErrorsAndTheirReports) {
  EXPECT_TRUE(try_range(Range{3, 2}, 5).error() == RangeError::inverted(3, 2));
  EXPECT_TRUE(try_range(Range{6, 7}, 5).error() == RangeError::end_out_of_bounds(7));
  EXPECT_TRUE(try_range(RangeInclusive{4, 2}, 5).error() == RangeError::inverted(4, 3));
  EXPECT_TRUE(try_range(RangeInclusive{0, 5}, 5).error() == RangeError::end_out_of_bounds(6));
  EXPECT_TRUE(try_range(RangeInclusive{0, USIZE_MAX}, 5).error() == RangeError::inclusive_end_at_maximum());
  EXPECT_TRUE(try_range(Range{2, 5}, 5).value() == (Range{2, 5}));
  static_assert(try_range(RangeInclusive{3, 2}, 5).value() == Range{3, 3});

  const ReportCase cases[] = {
      // An exclusive range through the checked form: the end first.
      {__LINE__, [] { (void)core::slice::index::range(Range{6, 7}, 5); }, "range end index 7 out of range for slice of length 5"},
      {__LINE__, [] { (void)core::slice::index::range(Range{3, 2}, 5); }, "slice index starts at 3 but ends at 2"},
      {__LINE__, [] { RangeError::inverted(8, 7).report(5, Location::caller()); }, "range start index 8 out of range for slice of length 5"},
      {__LINE__, [] { RangeError::end_out_of_bounds(6).report(5, Location::caller()); }, "range end index 6 out of range for slice of length 5"},
  };
  VESK_EXPECT_REPORTS(cases);
}

TEST(SliceIndex, CopyFromSlice) {
  const ReportCase cases[] = {
      {__LINE__, [] { SliceMut<int>(writable).subslice(0, 3).copy_from_slice(FIVE.to(2)); }, "copy_from_slice: source slice length (2) does not match destination slice length (3)"},
      {__LINE__, [] { SliceMut<int>(writable).copy_from_slice(Slice<int>()); }, "copy_from_slice: source slice length (0) does not match destination slice length (5)"},
  };
  VESK_EXPECT_REPORTS(cases);
  int target[3] = {0, 0, 0};
  SliceMut<int>(target).copy_from_slice(FIVE.subslice(2, 5));
  EXPECT_EQ(target[0], 12);
  EXPECT_EQ(target[2], 14);
  SliceMut<int>().copy_from_slice(Slice<int>()); // empty to empty touches nothing
}
// clang-format on

// The byte range in a text slicing report is this Debug; the options reach
// both ends.
TEST(SliceIndex, RangeDebug) {
  const Range r{1, 3};
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(r)), "1..3");
  EXPECT_EQ(vesk::testing::format(format_args<"{:02?}">(r)), "01..03");
  EXPECT_EQ(vesk::testing::format(format_args<"{:#x?}">(Range{0, 255})), "0x0..0xff");
}

} // namespace

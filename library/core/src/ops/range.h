// Range and RangeInclusive: the index ranges of slicing, as plain values.
//
// `Range{start, end}` is start..end, the indices start <= i < end.
// `RangeInclusive{start, end}` is start..=end, the indices start <= i <= end;
// its `exhausted` flag marks a range that iteration has used up, which is
// empty and sits at `end`. Neither checks anything by itself: the slicing
// operations check a range against a length (slice/index.h). The Debug of
// a Range ("2..7") is in ops/range_debug.h.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::ops {

struct Range {
  usize start;
  usize end;
  friend constexpr bool operator==(const Range&, const Range&) = default;
};

struct RangeInclusive {
  usize start;
  usize end;
  bool exhausted = false;
  friend constexpr bool operator==(const RangeInclusive&, const RangeInclusive&) = default;
};

} // namespace vesk::core::ops

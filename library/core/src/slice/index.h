// The range checks of slicing and the reporters of a failed one.
//
// `slice_index_fail(start, end, length)` is the one message of a bad
// start..end on a slice of `length` elements, chosen in this order:
// - start > length: "range start index {start} out of range for slice of
//   length {length}";
// - end <= length and start > end: "slice index starts at {start} but ends
//   at {end}";
// - otherwise: "range end index {end} out of range for slice of length
//   {length}".
//
// `range` checks a range against a length and gives the exclusive range it
// stands for, or reports a RangeError: an end beyond the length is checked
// first, then an inverted range. An inclusive range start..=end stands for
// start..end+1 and counts as inverted only when start > end + 1, so 3..=2 is
// the empty range at 3; its end is beyond the length when end >= length
// (end > length once it is exhausted, since an exhausted range is the empty
// range at its end), and the report names the exclusive end it stands for:
// 0..=5 on five elements is "range end index 6 out of range for slice of
// length 5". An inclusive end at the largest usize has no exclusive form;
// it reports "range end index {end} is the maximum index: an inclusive
// range cannot end there (slice of length {length})". The end is compared
// before end + 1 is formed, so it cannot wrap.
//
// Every reporter is cold and out of line, never returns, and reports the
// Location it is given: the caller's. Nothing here allocates.
#pragma once

#include "core/src/ops/range.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

namespace vesk::core::slice::index {

// The start/end/length rule above.
[[noreturn, gnu::cold, gnu::visibility("default")]] void slice_index_fail(usize start, usize end, usize length,
                                                                          const panic::Location& location);

// Why a range does not fit a length.
class [[gnu::visibility("default")]] RangeError {
public:
  enum class Kind : u8 { Inverted, EndOutOfBounds, InclusiveEndAtMaximum };

  // start > end, for the exclusive form of the range.
  static constexpr RangeError inverted(usize start, usize end) { return RangeError(Kind::Inverted, start, end); }
  // `end` lies beyond the length.
  static constexpr RangeError end_out_of_bounds(usize end) { return RangeError(Kind::EndOutOfBounds, 0, end); }
  // An inclusive range ends at the largest usize: no exclusive end exists.
  static constexpr RangeError inclusive_end_at_maximum() {
    return RangeError(Kind::InclusiveEndAtMaximum, 0, ~usize{0});
  }

  constexpr Kind kind() const { return kind_; }
  constexpr usize start() const { return start_; }
  constexpr usize end() const { return end_; }

  // `slice_index_fail` of (start, end) for an inverted range, of (0, end)
  // for an end beyond the length; the maximum-index message for an
  // inclusive end at the largest usize.
  [[noreturn, gnu::cold]] void report(usize length, const panic::Location& location) const;

  friend constexpr bool operator==(const RangeError&, const RangeError&) = default;

private:
  constexpr RangeError(Kind kind, usize start, usize end) : kind_(kind), start_(start), end_(end) {}
  Kind kind_;
  usize start_;
  usize end_;
};

constexpr result::Result<ops::Range, RangeError> try_range(ops::Range range, usize length) {
  if (range.end > length) return result::Err(RangeError::end_out_of_bounds(range.end));
  if (range.start > range.end) return result::Err(RangeError::inverted(range.start, range.end));
  return result::Ok(range);
}

constexpr result::Result<ops::Range, RangeError> try_range(ops::RangeInclusive range, usize length) {
  if (range.exhausted) {
    if (range.end > length) return result::Err(RangeError::end_out_of_bounds(range.end));
    return result::Ok(ops::Range{range.end, range.end});
  }
  if (range.end >= length) {
    if (range.end == ~usize{0}) return result::Err(RangeError::inclusive_end_at_maximum());
    return result::Err(RangeError::end_out_of_bounds(range.end + 1));
  }
  if (range.start > range.end + 1) return result::Err(RangeError::inverted(range.start, range.end + 1));
  return result::Ok(ops::Range{range.start, range.end + 1});
}

namespace detail {
// The failing half of `range`, out of line: `try_range`'s error, reported.
[[noreturn, gnu::cold, gnu::visibility("default")]] void range_fail(ops::Range range, usize length,
                                                                    const panic::Location& location);
// The inclusive range start..=end in registers, not in memory.
[[noreturn, gnu::cold, gnu::visibility("default")]] void
range_inclusive_fail(usize start, usize end, bool exhausted, usize length, const panic::Location& location);
} // namespace detail

// The checked exclusive range; panics through RangeError::report. The
// check at the call site is two compares and a call on the cold path.
constexpr ops::Range range(ops::Range range, usize length, panic::Location at = panic::Location::caller()) {
  if (range.end > length || range.start > range.end) [[unlikely]]
    detail::range_fail(range, length, at);
  return range;
}
constexpr ops::Range range(ops::RangeInclusive range, usize length, panic::Location at = panic::Location::caller()) {
  if (range.exhausted) {
    if (range.end > length) [[unlikely]]
      detail::range_inclusive_fail(range.start, range.end, true, length, at);
    return ops::Range{range.end, range.end};
  }
  if (range.end >= length || range.start > range.end + 1) [[unlikely]]
    detail::range_inclusive_fail(range.start, range.end, false, length, at);
  return ops::Range{range.start, range.end + 1};
}

} // namespace vesk::core::slice::index

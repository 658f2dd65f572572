// substr_range: where a sub-view of a text lies within it.
//
// Views taken from a text (by split, trim, find and slicing) point into
// its bytes; substr_range turns one back into its byte range. It compares
// addresses only, never contents: an equal text elsewhere in memory is not
// inside. Nothing allocates or panics.
#pragma once

#include "core/src/option/option.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

// A byte range [start, end) of a text.
struct ByteRange {
  usize start;
  usize end;
  friend constexpr bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The range of `sub` within `text` when every byte of `sub` lies inside
// `text` (an empty `sub` may sit at either end); none otherwise.
inline option::Option<ByteRange> substr_range(Str text, Str sub) {
  // As integers: pointers into different objects do not compare.
  const auto base = reinterpret_cast<usize>(text.data());
  const auto at = reinterpret_cast<usize>(sub.data());
  if (at < base || at - base > text.len() || sub.len() > text.len() - (at - base)) return option::None;
  return ByteRange{at - base, at - base + sub.len()};
}

} // namespace vesk::core::str

// Debug of a range: the start, "..", then the end, each by the Debug of its
// integer with the caller's options, so `{:?}` of 1..3 is "1..3" and
// `{:02?}` is "01..03".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num.h"
#include "core/src/ops/range.h"

namespace vesk::core::fmt {

template <> struct Debug<ops::Range> {
  static Result fmt(const ops::Range& range, Formatter& f) {
    if (Result written = Debug<usize>::fmt(range.start, f); written.is_err()) return written;
    if (Result written = f.write_str(".."); written.is_err()) return written;
    return Debug<usize>::fmt(range.end, f);
  }
};

} // namespace vesk::core::fmt

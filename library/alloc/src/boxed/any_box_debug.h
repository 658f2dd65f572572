// Debug of AnyBox: "Any { .. }". The value's type is erased, so nothing of
// it can be shown; this is what `unwrap` on a join's result, or on a
// caught panic, prints for the payload.
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "core/src/fmt/builders.h"

namespace vesk::core::fmt {

template <> struct Debug<alloc::boxed::AnyBox> {
  static Result fmt(const alloc::boxed::AnyBox&, Formatter& f) { return f.debug_struct("Any").finish_non_exhaustive(); }
};

} // namespace vesk::core::fmt

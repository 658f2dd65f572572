// Debug of CowStr: the quoted, escaped text, borrowed or owned alike.
#pragma once

#include "alloc/src/borrow/cow_str.h"
#include "core/src/fmt/formatter.h"

namespace vesk::core::fmt {

template <> struct Debug<alloc::borrow::CowStr> {
  static Result fmt(const alloc::borrow::CowStr& s, Formatter& f) { return Debug<str::Str>::fmt(s.as_str(), f); }
};

} // namespace vesk::core::fmt

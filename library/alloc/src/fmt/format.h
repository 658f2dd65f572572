// format: an Arguments rendered into a new String.
//
//   String line = format(format_args<"{} = {:#x}">(name, value));
//   String same = format<"{} = {:#x}">(name, value);
//
// The plain form (a format without placeholders) is copied without running
// the formatting engine. A template first gets a capacity estimate from its
// literal text alone (`estimated_capacity`), then the engine writes into the
// String. A formatting function that reports an error although the String
// never does makes `format` panic: "a formatting trait implementation
// returned an error when the underlying stream did not: Error".
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/fmt/arguments.h"
#include "core/src/fmt/format_args.h"

namespace vesk::alloc::fmt {

// The starting capacity for formatting `args`: the text length of the plain
// form; for a template, twice the summed length of its literals, except 0
// when a placeholder comes before the first literal and the sum is below 16
// (the output then is mostly argument text, which the estimate cannot
// know). The template is walked, nothing is formatted.
[[gnu::visibility("default")]] usize estimated_capacity(core::fmt::Arguments args);

// The template path of `format`.
[[gnu::visibility("default")]] string::String format_inner(core::fmt::Arguments args);

inline string::String format(core::fmt::Arguments args) {
  if (const Option<Str> text = args.as_str()) return string::String::from(*text);
  return format_inner(args);
}

template <core::fmt::detail::FormatString S, class... Args> string::String format(const Args&... args) {
  return format(core::fmt::format_args<S>(args...));
}

} // namespace vesk::alloc::fmt

namespace vesk {
using alloc::fmt::format;
} // namespace vesk

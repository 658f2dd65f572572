/// \file
/// vesk/fmt.h: formatting.
///
///     fmt::write(sink, format_args<"{:>8} | {:#x}">(name, value));
///     String text = format<"{} items">(count);
///
/// `format_args<"...">(args...)` checks the format string while compiling and
/// builds the Arguments that `fmt::write` runs into any `fmt::Write` sink;
/// `format<"...">(args...)` renders them into a new String. This header
/// brings every built-in formatter: integers in every radix, bool, characters,
/// text and string literals, pointers, ranges, and the Debug form of the
/// library's containers. A type of your own opts in by specialising an
/// interface (`vesk::fmt::Display<T>`, `Debug<T>`, `LowerHex<T>`, ...) with
/// `static fmt::Result fmt(const T&, fmt::Formatter&)`; `debug_struct` and
/// its siblings give Debug output the library's shape.
///
/// Includes vesk/prelude.h: `using namespace vesk::prelude;` brings
/// format_args and format with the vocabulary.
#pragma once

#include "alloc/src/fmt/format.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/arguments.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/dyn_display.h"
#include "core/src/fmt/error.h"
#include "core/src/fmt/float.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num.h"
#include "core/src/fmt/options.h"
#include "core/src/fmt/traits.h"
#include "core/src/fmt/write.h"
#include "core/src/ops/range_debug.h"
#include "core/src/panic/location_display.h"
#include "core/src/str/byte_str.h"
#include "vesk/rtti.h"

namespace vesk::fmt {
using ::vesk::alloc::fmt::format;
using ::vesk::core::fmt::Alignment;
using ::vesk::core::fmt::Arguments;
using ::vesk::core::fmt::Binary;
using ::vesk::core::fmt::Debug;
using ::vesk::core::fmt::DebugList;
using ::vesk::core::fmt::DebugMap;
using ::vesk::core::fmt::DebugSet;
using ::vesk::core::fmt::DebugStruct;
using ::vesk::core::fmt::DebugTuple;
using ::vesk::core::fmt::Display;
using ::vesk::core::fmt::DisplayRef;
using ::vesk::core::fmt::Error;
using ::vesk::core::fmt::format_args;
using ::vesk::core::fmt::Formatter;
using ::vesk::core::fmt::FormattingOptions;
using ::vesk::core::fmt::LowerExp;
using ::vesk::core::fmt::LowerHex;
using ::vesk::core::fmt::Octal;
using ::vesk::core::fmt::Pointer;
using ::vesk::core::fmt::Result;
using ::vesk::core::fmt::UpperExp;
using ::vesk::core::fmt::UpperHex;
using ::vesk::core::fmt::write;
using ::vesk::core::fmt::Write;
} // namespace vesk::fmt

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

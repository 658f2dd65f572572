// Location: a source position (file, line, column) recorded where a check
// is written, so that a failing check reports the caller's line.
//
// A Location is captured by a default argument, `Location::caller()`, which
// the compiler evaluates at the call site. Locations are plain values that
// borrow their file name from static storage; nothing here allocates.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

#if !__has_builtin(__builtin_COLUMN)
#include <source_location>
#endif

namespace vesk::core::fmt {
class Formatter;
struct Error;
} // namespace vesk::core::fmt

namespace vesk::core::panic {

struct [[gnu::visibility("default")]] Location {
  str::Str file;
  u32 line;
  u32 column;

  // The position of the expression that calls the function in whose default
  // argument this appears. Constexpr, not consteval: a consteval capture in a
  // default argument is rejected by some compilers and records the
  // declaration's line by others.
#if __has_builtin(__builtin_COLUMN)
  static constexpr Location caller(const char* file = __builtin_FILE(), u32 line = __builtin_LINE(),
                                   u32 column = __builtin_COLUMN()) {
    // The compiler's own file name, taken as UTF-8 without a check: a
    // runtime pointer, which Str::from_c_literal does not accept.
    return Location{str::Str::from_utf8_unchecked(file, __builtin_strlen(file)), line, column};
  }
#else
  static constexpr Location caller(::std::source_location here = ::std::source_location::current()) {
    return Location{str::Str::from_utf8_unchecked(here.file_name(), __builtin_strlen(here.file_name())), here.line(),
                    here.column()};
  }
#endif

  // Ordering: file bytewise (a prefix sorts first), then line, then column.
  friend constexpr bool operator==(const Location&, const Location&) = default;
  int compare(const Location& other) const;
};

} // namespace vesk::core::panic

namespace vesk {
using core::panic::Location;
} // namespace vesk

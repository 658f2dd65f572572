// CallSite: the caller's source position in its cheapest form, for inline
// fast paths whose rare slow path may panic at the caller's line.
//
// A `Location` default argument is a three-field object that the
// compilers build in memory at every call, even when the only use is in a
// branch that is almost never taken (observed on g++ 12 and clang 14: three
// stores per call of a completed Once). A CallSite is what the compiler
// hands over for free: on g++ the one pointer of `std::source_location`
// (its data is a static per call site), elsewhere the builtins' file
// pointer, line and column in two registers. `location()` turns it into a
// Location where it is needed, out of line.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

#if !__has_builtin(__builtin_COLUMN)
#include <source_location>
#endif

namespace vesk::core::panic {

struct CallSite {
#if __has_builtin(__builtin_COLUMN)
  const char* file;
  u32 line;
  u32 column;

  static constexpr CallSite caller(const char* file = __builtin_FILE(), u32 line = __builtin_LINE(),
                                   u32 column = __builtin_COLUMN()) {
    return CallSite{file, line, column};
  }
  // The compiler's file name is a pointer known only at run time here.
  constexpr Location location() const {
    return Location{str::Str::from_utf8_unchecked(file, __builtin_strlen(file)), line, column};
  }
#else
  ::std::source_location here;

  static constexpr CallSite caller(::std::source_location here = ::std::source_location::current()) {
    return CallSite{here};
  }
  constexpr Location location() const {
    return Location{str::Str::from_utf8_unchecked(here.file_name(), __builtin_strlen(here.file_name())), here.line(),
                    here.column()};
  }
#endif
};

} // namespace vesk::core::panic

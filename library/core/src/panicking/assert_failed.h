// The reporter of a failed assertion between two values.
//
//   assertion `left == right` failed
//     left: 1
//    right: 2
//
// With a message the first line is "assertion `left == right` failed: "
// and the message. The kind chooses the operator text ("==", "!=",
// "matches"); both sides are shown by their Debug form. For "matches" the
// right side is the pattern's text, whose Debug writes it verbatim.
//
// `assert_failed` only packages the two values as Debug references; the
// message is built out of line, in `assert_failed_inner`. Neither returns.
#pragma once

#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"

namespace vesk::core::panicking {
// The pattern of a failed "matches" assertion, whose Debug writes it as it
// is, without quotes or escapes.
struct PatternText {
  str::Str text;
};
} // namespace vesk::core::panicking

namespace vesk::core::fmt {
template <> struct Debug<panicking::PatternText> {
  static Result fmt(const panicking::PatternText& pattern, Formatter& f) { return f.write_str(pattern.text); }
};
} // namespace vesk::core::fmt

namespace vesk::core::panicking {

enum class AssertKind : u8 { Eq = 0, Ne = 1, Match = 2 };

// `message` is the assertion's own text, or null when it has none.
[[noreturn, gnu::cold, gnu::visibility("default")]] void assert_failed_inner(AssertKind kind, fmt::DebugRef left,
                                                                             fmt::DebugRef right,
                                                                             const fmt::Arguments* message,
                                                                             const panic::Location& location);

template <class T, class U>
[[noreturn, gnu::cold]] void assert_failed(AssertKind kind, const T& left, const U& right,
                                           const fmt::Arguments* message,
                                           panic::Location location = panic::Location::caller()) {
  assert_failed_inner(kind, fmt::DebugRef(left), fmt::DebugRef(right), message, location);
}

// A value that did not match `pattern` (the pattern's source text).
template <class T>
[[noreturn, gnu::cold]] void assert_matches_failed(const T& left, str::Str pattern, const fmt::Arguments* message,
                                                   panic::Location location = panic::Location::caller()) {
  const PatternText right{pattern};
  assert_failed_inner(AssertKind::Match, fmt::DebugRef(left), fmt::DebugRef(right), message, location);
}

} // namespace vesk::core::panicking

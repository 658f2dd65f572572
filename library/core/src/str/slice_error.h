// The reporters of slicing a Str at bytes [begin, end) that do not form a
// sub-text. `slice_error_fail` chooses the first of these that holds:
// 1. begin > length: "start byte index {begin} is out of bounds for string
//    of length {length}";
// 2. end > length: "end byte index {end} is out of bounds for string of
//    length {length}";
// 3. begin > end: "byte range starts at {begin} but ends at {end}";
// 4. begin inside a character: "start byte index {begin} is not a char
//    boundary; it is inside {char:?} (bytes {range:?} of string)", with the
//    character in single quotes and its byte range as "1..3";
// 5. the same for end, beginning "end byte index";
// 6. otherwise (a slice that should not have failed) the message of 2.
// `slice_error_fail_ct` is the form for constant evaluation, where a
// failing slice is a compile error naming it; called at run time it panics
// "failed to slice string".
//
// Both are cold, out of line, never return, and report the Location they
// are given, the caller's. Neither allocates.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic

namespace vesk::core::str {

class Str;

[[noreturn, gnu::cold, gnu::visibility("default")]] void slice_error_fail(Str text, usize begin, usize end,
                                                                          const panic::Location& location);
[[noreturn, gnu::cold, gnu::visibility("default")]] void slice_error_fail_ct(const panic::Location& location);

} // namespace vesk::core::str

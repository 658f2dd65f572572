// The reporters of `Option::unwrap` and `Option::expect` on an empty
// option. Cold, out of line, never return; each reports the Location it is
// given, the caller's.
#pragma once

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic
namespace vesk::core::str {
class Str;
} // namespace vesk::core::str

namespace vesk::core::option {

// "called `Option::unwrap()` on a `None` value"
[[noreturn, gnu::cold, gnu::visibility("default")]] void unwrap_failed(const panic::Location& location);
// The message itself.
[[noreturn, gnu::cold, gnu::visibility("default")]] void expect_failed(str::Str message,
                                                                       const panic::Location& location);

} // namespace vesk::core::option

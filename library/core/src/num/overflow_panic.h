// The reporters of the panicking integer operations.
//
// An overflow-checking integer method does its arithmetic with the
// compiler's overflow builtins and, when the result does not fit, calls the
// reporter of its operation with its caller's Location. Each reporter is
// cold, out of line and never returns: the check at the call site stays a
// flag test and a conditional call, and the message is a fixed text.
#pragma once

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic

namespace vesk::core::num {

namespace overflow_panic {
// "attempt to add with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void add(const panic::Location& location);
// "attempt to subtract with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void sub(const panic::Location& location);
// "attempt to multiply with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void mul(const panic::Location& location);
// "attempt to negate with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void neg(const panic::Location& location);
// "attempt to calculate the remainder with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void rem(const panic::Location& location);
// "attempt to shift left with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void shl(const panic::Location& location);
// "attempt to shift right with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void shr(const panic::Location& location);
// "attempt to exponentiate with overflow"
[[noreturn, gnu::cold, gnu::visibility("default")]] void pow(const panic::Location& location);
// "attempt to cast integer with overflow": a narrowing cast that loses the
// value.
[[noreturn, gnu::cold, gnu::visibility("default")]] void cast_integer(const panic::Location& location);
} // namespace overflow_panic

namespace int_sqrt {
// "argument of integer square root cannot be negative"
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_for_negative_argument(const panic::Location& location);
} // namespace int_sqrt

namespace int_log10 {
// "argument of integer logarithm must be positive"
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_for_nonpositive_argument(const panic::Location& location);
} // namespace int_log10

} // namespace vesk::core::num

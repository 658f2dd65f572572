/*
 * Each reporter passes a fixed message and the location it received to the core panic routine. The
 * location is a parameter, so the report names the place the caller supplied, not a line in here.
 * The header declares the reporters noreturn, so each relies on that routine never coming back.
 */
#include "core/src/num/overflow_panic.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::num {

namespace overflow_panic {
void add(const panic::Location& location) { panicking::panic("attempt to add with overflow", location); }
void sub(const panic::Location& location) { panicking::panic("attempt to subtract with overflow", location); }
void mul(const panic::Location& location) { panicking::panic("attempt to multiply with overflow", location); }
void neg(const panic::Location& location) { panicking::panic("attempt to negate with overflow", location); }
// Signed remainder overflows for the minimum value and -1: in i8 the quotient of -128 and -1 would
// be 128, above the maximum 127.
void rem(const panic::Location& location) {
  panicking::panic("attempt to calculate the remainder with overflow", location);
}
void shl(const panic::Location& location) { panicking::panic("attempt to shift left with overflow", location); }
void shr(const panic::Location& location) { panicking::panic("attempt to shift right with overflow", location); }
void pow(const panic::Location& location) { panicking::panic("attempt to exponentiate with overflow", location); }
void cast_integer(const panic::Location& location) {
  panicking::panic("attempt to cast integer with overflow", location);
}
} // namespace overflow_panic

namespace int_sqrt {
void panic_for_negative_argument(const panic::Location& location) {
  panicking::panic("argument of integer square root cannot be negative", location);
}
} // namespace int_sqrt

namespace int_log10 {
// Zero belongs here as well, unlike in the square root case, because it has no logarithm.
void panic_for_nonpositive_argument(const panic::Location& location) {
  panicking::panic("argument of integer logarithm must be positive", location);
}
} // namespace int_log10

} // namespace vesk::core::num

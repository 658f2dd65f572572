/*
 * Formats one report for each kind of undefined operation and hands it to the shared non-unwinding
 * panic entry. Being noexcept, these functions end in std::terminate if an exception tries to
 * escape, so none reaches the caller.
 */
#include "core/src/panicking/nounwind_checks.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::panicking {

void panic_null_pointer_dereference(const panic::Location& location) noexcept {
  panic_nounwind_fmt(fmt::Arguments::from_str("null pointer dereference occurred"), false, location);
}

void panic_null_reference_constructed(const panic::Location& location) noexcept {
  panic_nounwind_fmt(fmt::Arguments::from_str("null reference produced"), false, location);
}

void panic_misaligned_pointer_dereference(usize required, usize found, const panic::Location& location) noexcept {
  // With required 8 and found 4099 the text ends "a multiple of 0x8 but is 0x1003".
  panic_nounwind_fmt(
      format_args<"misaligned pointer dereference: address must be a multiple of {:#x} but is {:#x}">(required, found),
      false, location);
}

// A u128 has room for values of enums up to 128 bits wide, so one reporter serves them all; 255
// prints as 0xff.
void panic_invalid_enum_construction(u128 value, const panic::Location& location) noexcept {
  panic_nounwind_fmt(format_args<"trying to construct an enum from an invalid value {:#x}">(value), false, location);
}

} // namespace vesk::core::panicking

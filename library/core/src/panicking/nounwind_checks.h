// The reporters of checks that must not unwind: the program is about to do
// something whose behaviour is undefined (dereference a null or misaligned
// pointer, make a null reference, build an enum from a value that is none
// of its variants), so there is no state left that a destructor could
// safely see. Each reports through the non-unwinding panic entry, with a
// backtrace, and the process aborts after the report. Addresses and values
// are shown in lower-case hexadecimal with the 0x prefix.
//
// Cold, out of line; each reports the Location it is given, the caller's.
// None allocates before the panic path.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic

namespace vesk::core::panicking {

// "null pointer dereference occurred"
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_null_pointer_dereference(const panic::Location& location) noexcept;
// "null reference produced"
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_null_reference_constructed(const panic::Location& location) noexcept;
// "misaligned pointer dereference: address must be a multiple of {required:#x}
// but is {found:#x}"
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_misaligned_pointer_dereference(usize required, usize found, const panic::Location& location) noexcept;
// "trying to construct an enum from an invalid value {value:#x}"
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_invalid_enum_construction(u128 value, const panic::Location& location) noexcept;

} // namespace vesk::core::panicking

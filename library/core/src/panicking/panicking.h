// The panic entries of the core layer and the reporters of failed checks.
//
// Every entry here never returns. The core layer builds the PanicInfo and
// hands it to the panic handler, `__veskc::vesk_begin_unwind`, which the std
// layer defines. Reporters are out of line and cold so that a check at its
// call site is a compare and a conditional call; each takes the Location of
// the code that failed and passes it on unchanged.
//
// The reporters live beside the subject they serve, and this header
// includes the ones that only need declarations:
// - the language's arithmetic checks, `panic_const::*` (panic_const.h);
// - the checks that must not unwind: null and misaligned pointers, invalid
//   enum values (nounwind_checks.h);
// - slicing: `slice::index::slice_index_fail` (declared here, for the
//   slice views), `RangeError::report` and the range checks in
//   slice/index.h, `copy_from_slice` in slice/copy_from_slice.h;
// - text: `str::slice_error_fail` (str/slice_error.h);
// - unwrapping: `option::unwrap_failed`, `option::expect_failed`
//   (option/unwrap_failed.h), `result::unwrap_failed`
//   (result/unwrap_failed.h);
// - assertions: `assert_failed` (assert_failed.h);
// - cells: cell/panics.h; the vector index checks in alloc/src/vec/vec.h,
//   the shared counter's overflow in alloc/src/sync/arc_overflow.h and
//   platform strings in alloc/src/wtf8/wtf8.h.
#pragma once

#include "core/src/option/unwrap_failed.h"
#include "core/src/panicking/nounwind_checks.h"
#include "core/src/panicking/panic_const.h"
#include "core/src/primitive/int.h"
#include "core/src/result/unwrap_failed.h"
#include "core/src/str/str.h"

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic
namespace vesk::core::str {
class Str;
} // namespace vesk::core::str
namespace vesk::core::fmt {
class Arguments;
class Formatter;
struct Error;
} // namespace vesk::core::fmt

namespace vesk::core::panic {

// What the core entries pass to the panic handler.
struct PanicInfo {
  const fmt::Arguments* message;
  const Location* location;
  bool may_unwind;
  bool suppress_backtrace;
};

} // namespace vesk::core::panic

namespace __veskc {
extern "C" [[noreturn]] [[gnu::visibility("default")]] void vesk_begin_unwind(const vesk::core::panic::PanicInfo& info);
} // namespace __veskc

namespace vesk::core::panicking {

[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_fmt(fmt::Arguments message,
                                                                   const panic::Location& location);
// A one-piece static message.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic(str::Str message, const panic::Location& location);
// A panic that must not unwind: after the report the process aborts.
[[noreturn, gnu::cold, gnu::visibility("default")]] void
panic_nounwind_fmt(fmt::Arguments message, bool suppress_backtrace, const panic::Location& location) noexcept;
// A non-unwinding panic reported at the library's own location.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_nounwind(str::Str message) noexcept;
// The same without a backtrace.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_nounwind_nobacktrace(str::Str message) noexcept;
// A destructor panicked while its thread was unwinding.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_in_cleanup() noexcept;
// Unwinding reached a function that must not unwind.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_cannot_unwind() noexcept;
// A constant-evaluation panic message reported at run time: "{}" over its
// static text.
[[noreturn, gnu::cold, gnu::visibility("default")]] void const_panic_fmt(fmt::Arguments message);

// "index out of bounds: the len is {} but the index is {}"
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_bounds_check(usize index, usize length,
                                                                            const panic::Location& location);
// "Formatting argument out of range": a width or precision taken from an
// argument does not fit 16 bits.
[[noreturn, gnu::cold, gnu::visibility("default")]] void
formatting_argument_out_of_range(const panic::Location& location);

} // namespace vesk::core::panicking

namespace vesk::core::slice::index {
[[noreturn, gnu::cold, gnu::visibility("default")]] void slice_index_fail(usize start, usize end, usize length,
                                                                          const panic::Location& location);
} // namespace vesk::core::slice::index

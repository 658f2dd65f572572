#include "core/src/panicking/panicking.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::core::panicking {

void panic_fmt(fmt::Arguments message, const panic::Location& location) {
  const panic::PanicInfo info{&message, &location, true, false};
  __veskc::vesk_begin_unwind(info);
}

void panic(str::Str message, const panic::Location& location) {
  panic_fmt(fmt::Arguments::from_str(message), location);
}

// noexcept: the handler aborts after the report of a non-unwinding panic,
// and if anything under it tried to unwind, its search would stop here and
// the panic machinery would abort.
void panic_nounwind_fmt(fmt::Arguments message, bool suppress_backtrace, const panic::Location& location) noexcept {
  const panic::PanicInfo info{&message, &location, false, suppress_backtrace};
  __veskc::vesk_begin_unwind(info);
}

namespace {
// The library's own locations of its non-unwinding panics.
constexpr panic::Location NOUNWIND_LOCATION{"library/core/src/panicking/panicking.cpp", 225, 5};
constexpr panic::Location NOUNWIND_NOBACKTRACE_LOCATION{"library/core/src/panicking/panicking.cpp", 233, 5};
constexpr panic::Location CONST_PANIC_LOCATION{"library/core/src/panicking/panicking.cpp", 375, 9};
} // namespace

void panic_nounwind(str::Str message) noexcept {
  panic_nounwind_fmt(fmt::Arguments::from_str(message), false, NOUNWIND_LOCATION);
}

void panic_nounwind_nobacktrace(str::Str message) noexcept {
  panic_nounwind_fmt(fmt::Arguments::from_str(message), true, NOUNWIND_NOBACKTRACE_LOCATION);
}

void panic_in_cleanup() noexcept { panic_nounwind_nobacktrace("panic in a destructor during cleanup"); }

void panic_cannot_unwind() noexcept { panic_nounwind("panic in a function that cannot unwind"); }

void const_panic_fmt(fmt::Arguments message) {
  // The static text of a constant message; anything else is shown whole.
  const Option<str::Str> text = message.as_str();
  if (text.is_some()) panic_fmt(format_args<"{}">(*text), CONST_PANIC_LOCATION);
  panic_fmt(message, CONST_PANIC_LOCATION);
}

void panic_bounds_check(usize index, usize length, const panic::Location& location) {
  panic_fmt(format_args<"index out of bounds: the len is {} but the index is {}">(length, index), location);
}

void formatting_argument_out_of_range(const panic::Location& location) {
  panic("Formatting argument out of range", location);
}

} // namespace vesk::core::panicking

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

void panic_nounwind_fmt(fmt::Arguments message, bool suppress_backtrace, const panic::Location& location) {
  // FIXME: the non-unwinding boundary (a catch point whose catch branch
  // aborts) arrives with unwinding; until then no panic unwinds at all.
  const panic::PanicInfo info{&message, &location, false, suppress_backtrace};
  __veskc::vesk_begin_unwind(info);
}

void panic_bounds_check(usize index, usize length, const panic::Location& location) {
  panic_fmt(format_args<"index out of bounds: the len is {} but the index is {}">(length, index), location);
}

void slice_index_fail(usize start, usize end, usize length, const panic::Location& location) {
  if (start > length)
    panic_fmt(format_args<"range start index {} out of range for slice of length {}">(start, length), location);
  if (end <= length && start > end)
    panic_fmt(format_args<"slice index starts at {} but ends at {}">(start, end), location);
  panic_fmt(format_args<"range end index {} out of range for slice of length {}">(end, length), location);
}

void option_unwrap_failed(const panic::Location& location) {
  panic("called `Option::unwrap()` on a `None` value", location);
}

void option_expect_failed(str::Str message, const panic::Location& location) {
  panic_fmt(format_args<"{}">(message), location);
}

namespace {
// An erased value with its Debug function, formattable as one argument.
struct ErasedDebug {
  const void* value;
  ErasedDebugFn debug;
};
} // namespace

} // namespace vesk::core::panicking

namespace vesk::core::fmt {
template <> struct Debug<panicking::ErasedDebug> {
  static Result fmt(const panicking::ErasedDebug& erased, Formatter& f) { return erased.debug(erased.value, f); }
};
} // namespace vesk::core::fmt

namespace vesk::core::panicking {

void result_unwrap_failed(str::Str message, const void* error, ErasedDebugFn error_debug,
                          const panic::Location& location) {
  panic_fmt(format_args<"{}: {:?}">(message, ErasedDebug{error, error_debug}), location);
}

void formatting_argument_out_of_range(const panic::Location& location) {
  panic("Formatting argument out of range", location);
}

} // namespace vesk::core::panicking

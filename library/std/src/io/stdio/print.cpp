#include "std/src/io/stdio/print.h"

#include "core/src/fmt/write.h"
#include "core/src/panicking/panicking.h"
#include "std/src/io/stdio/output_capture.h"
#include "std/src/io/stdio/stderr.h"
#include "std/src/io/stdio/stdout.h"

namespace vesk::std::io {

namespace {

template <class Handle> void print_to(core::fmt::Arguments args, Handle handle, Str label) {
  if (print_to_buffer_if_capture_used(args)) return;
  auto written = handle.write_fmt(args);
  if (written.is_err()) [[unlikely]]
    core::panicking::panic_fmt(format_args<"failed printing to {}: {}">(label, written.error()),
                               core::panic::Location::caller());
}

// Standard error's lock as a text sink that never fails and never panics:
// a cell already in use on this thread (a print from inside a write to
// standard error) drops the text.
class QuietStderr final : public core::fmt::Write {
public:
  core::fmt::Result write_str(Str text) override {
    auto cell = Stderr::INSTANCE.try_lock();
    if (cell.is_none()) return Ok();
    auto raw = (**cell).try_borrow_mut();
    if (raw.is_ok()) (void)(*raw.value()).write_all(text.as_bytes<u8>());
    return Ok();
  }
};

} // namespace

void _print(core::fmt::Arguments args) { print_to(args, stdout(), "stdout"); }

void _eprint(core::fmt::Arguments args) { print_to(args, stderr(), "stderr"); }

void attempt_print_to_stderr(core::fmt::Arguments args) {
  if (print_to_buffer_if_capture_used(args)) return;
  auto lock = Stderr::INSTANCE.lock();
  QuietStderr sink;
  (void)core::fmt::write(sink, args);
}

} // namespace vesk::std::io

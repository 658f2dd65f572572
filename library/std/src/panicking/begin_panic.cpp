// The panic handler that the core entries call.
//
// FIXME: provisional. It writes the report "panicked at <location>:\n<message>\n"
// to descriptor 2 and aborts. The full path (panic counts, hooks, the default
// report with the thread name, payloads, unwinding to a catch point) replaces
// it with the panic step.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "core/src/panic/location_display.h"
#include "core/src/panicking/panicking.h"

#include "std/src/sys/stdio/raw_stderr.h"

#include <stdlib.h>

namespace __veskc {

extern "C" void vesk_begin_unwind(const vesk::core::panic::PanicInfo& info) {
  vesk::std::sys::stdio::write_stderr(vesk::format_args<"panicked at {}:\n{}\n">(*info.location, *info.message));
  ::abort();
}

} // namespace __veskc

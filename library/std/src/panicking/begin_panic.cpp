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

#include <stdlib.h>
#include <unistd.h>

namespace {

// Unbuffered writes to descriptor 2; errors are ignored.
class RawStderr final : public vesk::core::fmt::Write {
public:
  vesk::core::fmt::Result write_str(vesk::Str text) override {
    const vesk::u8* at = text.data();
    vesk::usize left = text.len();
    while (left > 0) {
      const ssize_t written = ::write(2, at, left);
      if (written <= 0) break;
      at += written;
      left -= static_cast<vesk::usize>(written);
    }
    return vesk::Ok();
  }
};

} // namespace

namespace __veskc {

extern "C" void vesk_begin_unwind(const vesk::core::panic::PanicInfo& info) {
  RawStderr err;
  (void)vesk::core::fmt::write(err, vesk::format_args<"panicked at {}:\n{}\n">(*info.location, *info.message));
  ::abort();
}

} // namespace __veskc

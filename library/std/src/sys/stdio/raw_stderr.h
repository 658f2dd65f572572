// The raw standard-error writer: unbuffered, unlocked writes to descriptor 2
// with every error ignored. The panic report, fatal runtime errors and the
// allocation-failure line go through it, so it must work when nothing else
// does: it allocates nothing and takes no lock.
#pragma once

#include "core/src/fmt/write.h"

namespace vesk::std::sys::stdio {

class [[gnu::visibility("default")]] RawStderr final : public core::fmt::Write {
public:
  // Writes all of `text`, retrying on interruption and short writes; a
  // failure (a closed descriptor 2, say) drops the rest and reports success.
  core::fmt::Result write_str(Str text) override;
};

// Formats `args` to descriptor 2, errors ignored.
[[gnu::visibility("default")]] void write_stderr(core::fmt::Arguments args);

// Writes `args` to descriptor 2 as above, then glibc's abort(): the end of
// every path that reports a failure and aborts without unwinding or
// flushing anything.
[[noreturn, gnu::visibility("default")]] void abort_with_message(core::fmt::Arguments args);

} // namespace vesk::std::sys::stdio

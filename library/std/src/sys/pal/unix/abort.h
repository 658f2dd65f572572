// abort_internal: ends the process at once through glibc's abort(), which
// raises SIGABRT. Nothing is flushed and no handler of the library runs.
// The whole library aborts through here, so no code outside the system
// layer names the platform's function.
#pragma once

#include <stdlib.h>

namespace vesk::std::sys::pal {

[[noreturn]] inline void abort_internal() { ::abort(); }

} // namespace vesk::std::sys::pal

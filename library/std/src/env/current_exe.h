// current_exe: the path of the running program's file.
//
// The link "/proc/self/exe", read with fs::read_link (allocates the path).
// Where /proc is not mounted, that read fails with NotFound, reported as
// "no /proc/self/exe available. Is /proc mounted?" (Uncategorized); other
// errors pass through unchanged. A program file that was deleted or
// replaced while running reads with the kernel's " (deleted)" suffix.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::env {

[[gnu::visibility("default")]] core::io::Result<path::PathBuf> current_exe();

} // namespace vesk::std::env

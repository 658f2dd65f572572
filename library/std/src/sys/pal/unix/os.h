// Process-wide queries of the operating system that the path and
// environment code share.
//
// `getcwd` is the current directory, read with getcwd(3) into a buffer that
// starts at 512 bytes and doubles while the kernel answers ERANGE; the
// result has exactly its length in capacity. Any other failure (ENOENT for
// a removed directory, EACCES) is the OS error.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::sys::pal::os {

[[gnu::visibility("default")]] core::io::Result<std::path::PathBuf> getcwd();

} // namespace vesk::std::sys::pal::os

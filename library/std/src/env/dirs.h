// The well-known directories of the process: the current directory (read
// and changed), the running executable, the user's home and the temporary
// directory.
//
// - `current_dir()`: the current directory; ENOENT when it was removed,
//   EACCES, or another OS error.
// - `set_current_dir(path)`: changes it for the whole process; a NUL byte
//   in the path gives "file name contained an unexpected NUL byte"
//   (InvalidInput), otherwise the OS error.
// - `current_exe()`: the path of the running executable, as the kernel
//   names it; "no /proc/self/exe available. Is /proc mounted?"
//   (Uncategorized) without the proc file system.
// - `home_dir()`: HOME when set and not empty, else the password database's
//   entry for the user; none when neither answers.
// - `temp_dir()`: TMPDIR when set (even empty), else "/tmp". The directory
//   is not checked to exist.
//
// Allocation: each result is a new PathBuf.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "std/src/path/path.h"

namespace vesk::std::env {

[[gnu::visibility("default")]] core::io::Result<std::path::PathBuf> current_dir();
[[nodiscard, gnu::visibility("default")]] core::io::Result<void> set_current_dir(std::path::Path path);
[[gnu::visibility("default")]] core::io::Result<std::path::PathBuf> current_exe();
[[gnu::visibility("default")]] Option<std::path::PathBuf> home_dir();
[[gnu::visibility("default")]] std::path::PathBuf temp_dir();

} // namespace vesk::std::env

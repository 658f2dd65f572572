// The well-known places of the process: changing the current directory,
// the user's home and the temporary directory. (Reading the current
// directory is sys::pal::os::getcwd; the running executable is
// env::current_exe, a read of the link "/proc/self/exe".)
//
// - `chdir(path)`: chdir(2); a NUL byte in the path gives "file name
//   contained an unexpected NUL byte" (InvalidInput), any other failure the
//   OS error.
// - `home_dir()`: HOME when it is set and not empty; otherwise the home of
//   the calling user in the password database (getpwuid_r under the read
//   side of ENV_LOCK, since name-service lookups read the environment),
//   into a buffer of sysconf(_SC_GETPW_R_SIZE_MAX) bytes (512 when that is
//   unknown) that doubles while glibc answers ERANGE, up to 1 MiB. No
//   entry, or any other failure, gives none.
// - `temp_dir()`: TMPDIR when it is set, even to the empty string; else
//   "/tmp".
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "std/src/path/path.h"

namespace vesk::std::sys::paths {

[[nodiscard, gnu::visibility("default")]] core::io::Result<void> chdir(std::path::Path path);
[[gnu::visibility("default")]] Option<std::path::PathBuf> home_dir();
[[gnu::visibility("default")]] std::path::PathBuf temp_dir();

} // namespace vesk::std::sys::paths

/*
 * Answers questions about the process's directories by forwarding to the system layer; only the
 * executable lookup adds logic of its own, translating one error. No result is cached here, so
 * each call asks again.
 */
#include "std/src/env/dirs.h"

#include "std/src/fs/links.h"
#include "std/src/sys/pal/unix/os.h"
#include "std/src/sys/paths/unix.h"

namespace vesk::std::env {

core::io::Result<std::path::PathBuf> current_dir() { return sys::pal::os::getcwd(); }
core::io::Result<void> set_current_dir(std::path::Path path) { return sys::paths::chdir(path); }
// The link "/proc/self/exe"; without the proc file system it is missing.
core::io::Result<std::path::PathBuf> current_exe() {
  core::io::Result<std::path::PathBuf> target = fs::read_link("/proc/self/exe");
  // Only NotFound is replaced, since that is how a missing link shows; any other failure keeps its
  // original error.
  if (target.is_err() && target.error().kind() == core::io::ErrorKind::NotFound)
    return Err(
        core::io::const_error<core::io::ErrorKind::Uncategorized, "no /proc/self/exe available. Is /proc mounted?">());
  return target;
}
Option<std::path::PathBuf> home_dir() { return sys::paths::home_dir(); }
std::path::PathBuf temp_dir() { return sys::paths::temp_dir(); }

} // namespace vesk::std::env

#include "std/src/env/dirs.h"

#include "std/src/sys/pal/unix/os.h"
#include "std/src/sys/paths/unix.h"

namespace vesk::std::env {

core::io::Result<std::path::PathBuf> current_dir() { return sys::pal::os::getcwd(); }
core::io::Result<void> set_current_dir(std::path::Path path) { return sys::paths::chdir(path); }
core::io::Result<std::path::PathBuf> current_exe() { return sys::paths::current_exe(); }
Option<std::path::PathBuf> home_dir() { return sys::paths::home_dir(); }
std::path::PathBuf temp_dir() { return sys::paths::temp_dir(); }

} // namespace vesk::std::env

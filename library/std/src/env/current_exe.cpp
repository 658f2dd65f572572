/*
 * Resolves the running program's path through the proc link, rewording only the error for a
 * missing link.
 */
#include "std/src/env/current_exe.h"

#include "std/src/fs/links.h"

namespace vesk::std::env {

namespace {
inline constexpr core::io::StaticErrorMessage NO_PROC_SELF_EXE{"no /proc/self/exe available. Is /proc mounted?",
                                                               core::io::ErrorKind::Uncategorized};
}

core::io::Result<path::PathBuf> current_exe() {
  core::io::Result<path::PathBuf> exe = fs::read_link("/proc/self/exe");
  // error() is consulted only once is_err() holds; a permission failure, for instance, is returned
  // as it came.
  if (exe.is_err() && exe.error().kind() == core::io::ErrorKind::NotFound)
    return Err(core::io::Error::from_static_message(NO_PROC_SELF_EXE));
  return exe;
}

} // namespace vesk::std::env

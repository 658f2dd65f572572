#include "std/src/fs/dir_builder.h"

#include "alloc/src/vec/vec.h"
#include "std/src/fs/fs.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/helpers/small_c_string.h"

namespace vesk::std::fs {

namespace {

core::io::Result<void> mkdir(path::Path path, u32 mode) {
  return sys::helpers::run_with_cstr(path.as_bytes(), [&](core::ffi::CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::mkdir(name.as_ptr(), mode));
    return Ok();
  });
}

// A name that exists counts as made when it is a directory (following
// links, as the walk below would).
bool is_directory(path::Path path) {
  const core::io::Result<Metadata> m = metadata(path);
  return m.is_ok() && m.value().is_dir();
}

} // namespace

core::io::Result<void> DirBuilder::create(path::Path path) const {
  if (recursive_) return create_dir_all(path);
  return mkdir(path, mode_);
}

core::io::Result<void> DirBuilder::create_dir_all(path::Path path) const {
  if (path.parent().is_none()) return Ok();
  // Up from the path itself until a level exists or is made: each NotFound
  // is one missing level below it.
  usize missing = 0;
  Option<path::Path> level = path;
  while (level.is_some() && !level->is_empty() && level->parent().is_some()) {
    core::io::Result<void> made = mkdir(*level, mode_);
    if (made.is_ok()) break;
    const core::io::ErrorKind kind = made.error().kind();
    if (kind == core::io::ErrorKind::NotFound) {
      ++missing;
      level = level->parent();
      continue;
    }
    if (kind == core::io::ErrorKind::AlreadyExists && is_directory(*level)) break;
    return Err(made.release_error());
  }
  if (missing == 0) return Ok();
  // The missing levels, innermost first, then made outermost first.
  alloc::vec::Vec<path::Path> levels = alloc::vec::Vec<path::Path>::with_capacity(missing);
  Option<path::Path> at = path;
  for (usize i = 0; i < missing; ++i) {
    levels.push(*at);
    at = at->parent();
  }
  for (usize i = missing; i > 0; --i) {
    const path::Path dir = levels.as_slice()[i - 1];
    core::io::Result<void> made = mkdir(dir, mode_);
    if (made.is_err()) {
      // Someone else made it meanwhile.
      if (made.error().kind() == core::io::ErrorKind::AlreadyExists && is_directory(dir)) continue;
      return Err(made.release_error());
    }
  }
  return Ok();
}

core::io::Result<void> create_dir(path::Path path) { return DirBuilder().create(path); }
core::io::Result<void> create_dir_all(path::Path path) { return DirBuilder().recursive(true).create(path); }

} // namespace vesk::std::fs

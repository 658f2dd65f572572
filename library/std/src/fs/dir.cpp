/*
 * Performs directory operations relative to an owned descriptor. Paths are first turned into C
 * strings by run_with_cstr, whose callback makes the system call with them; results that are
 * descriptors are wrapped at once in a Dir or File, which then owns them.
 */
#include "std/src/fs/dir.h"

#include "std/src/sys/fs/constants.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/fs/open.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/helpers/small_c_string.h"

namespace vesk::std::fs {

using core::ffi::CStr;
using sys::helpers::run_with_cstr;

core::io::Result<Dir> Dir::open(path::Path path, const OpenOptions& options) {
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<Dir> {
    // VESK_TRY leaves the lambda, not open itself, so a failure travels back as the result of
    // run_with_cstr.
    return Ok(Dir(VESK_TRY(sys::fs::open_dir_c(name, options.as_inner()))));
  });
}

core::io::Result<Dir> Dir::open_for_traversal(path::Path path) {
  return run_with_cstr(path.as_bytes(), [](CStr name) -> core::io::Result<Dir> {
    return Ok(Dir(VESK_TRY(sys::fs::open_for_traversal_c(name))));
  });
}

core::io::Result<File> Dir::open_file(path::Path name, const OpenOptions& options) const {
  return run_with_cstr(name.as_bytes(), [&](CStr c) -> core::io::Result<File> {
    // The kind selects the file rules for the options; open_dir makes the same call with the
    // directory rules.
    return Ok(File(VESK_TRY(sys::fs::open_at_c(as_raw_fd(), c, options.as_inner(), sys::fs::OpenAtKind::File))));
  });
}

core::io::Result<Dir> Dir::open_dir(path::Path name, const OpenOptions& options) const {
  return run_with_cstr(name.as_bytes(), [&](CStr c) -> core::io::Result<Dir> {
    return Ok(Dir(VESK_TRY(sys::fs::open_at_c(as_raw_fd(), c, options.as_inner(), sys::fs::OpenAtKind::Directory))));
  });
}

core::io::Result<void> Dir::create_dir(path::Path name) const {
  // mkdirat looks up a relative name from this descriptor; an absolute name starts at the root and
  // ignores it.
  return run_with_cstr(name.as_bytes(), [&](CStr c) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::mkdirat(as_raw_fd(), c.as_ptr(), 0777));
    return Ok();
  });
}

core::io::Result<void> Dir::remove_file(path::Path name) const {
  // With flags 0 unlinkat acts like unlink: a symbolic link is removed itself, not its target.
  return run_with_cstr(name.as_bytes(), [&](CStr c) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::unlinkat(as_raw_fd(), c.as_ptr(), 0));
    return Ok();
  });
}

core::io::Result<void> Dir::remove_dir(path::Path name) const {
  // The flag turns unlinkat into rmdir, which fails unless the directory is empty.
  return run_with_cstr(name.as_bytes(), [&](CStr c) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::unlinkat(as_raw_fd(), c.as_ptr(), sys::fs::AT_REMOVE_DIRECTORY));
    return Ok();
  });
}

core::io::Result<void> Dir::rename(path::Path from, const Dir& to_dir, path::Path to) const {
  return run_with_cstr(from.as_bytes(), [&](CStr a) -> core::io::Result<void> {
    // Nested so that both C strings are alive for the one renameat call. The source name is
    // converted first, so its error wins when both names are bad. An existing target may be
    // replaced, and a move between file systems fails.
    return run_with_cstr(to.as_bytes(), [&](CStr b) -> core::io::Result<void> {
      (void)VESK_TRY(sys::fs::renameat(as_raw_fd(), a.as_ptr(), to_dir.as_raw_fd(), b.as_ptr()));
      return Ok();
    });
  });
}

core::io::Result<Metadata> Dir::metadata() const { return Ok(Metadata(VESK_TRY(sys::fs::fstat(as_raw_fd())))); }

} // namespace vesk::std::fs

namespace vesk::core::fmt {
Result Debug<std::fs::Dir>::fmt(const std::fs::Dir& dir, Formatter& f) {
  return std::fs::detail::debug_descriptor("Dir", dir.as_raw_fd(), f);
}
} // namespace vesk::core::fmt

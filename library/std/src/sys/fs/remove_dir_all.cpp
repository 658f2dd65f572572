#include "std/src/sys/fs/remove_dir_all.h"

#include "alloc/src/ffi/c_string.h"
#include "alloc/src/vec/vec.h"
#include "std/src/sys/fs/dir_stream.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/fs/syscalls.h"

#include <errno.h>
#include <fcntl.h>

namespace vesk::std::sys::fs {

namespace {

using core::ffi::CStr;

bool is_os_error(const core::io::Error& error, int code) { return error.raw_os_error() == Some(code); }

// The directory `name` under `parent`, opened without following a link:
// ENOTDIR or ELOOP when it is not a directory or is a link.
core::io::Result<DirStream> open_dir_nofollow(int parent, CStr name) {
  const int fd = VESK_TRY(pal::cvt_r(
      [&] { return syscalls().openat64(parent, name.as_ptr(), O_CLOEXEC | O_RDONLY | O_NOFOLLOW | O_DIRECTORY, 0); }));
  return DirStream::from_fd(os::fd::OwnedFd::from_raw_fd(fd));
}

// One open level of the walk: the directory and its name in its parent.
struct Level {
  DirStream stream;
  int fd;
  alloc::ffi::CString name;
};

// A failure that only says the entry has gone already.
core::io::Result<void> ignore_vanished(core::io::Result<int> result) {
  if (result.is_err() && !is_os_error(result.error(), ENOENT)) return Err(result.release_error());
  return Ok();
}

core::io::Result<void> remove_tree(CStr root) {
  alloc::vec::Vec<Level> levels;
  {
    DirStream stream = VESK_TRY(open_dir_nofollow(AT_FDCWD, root));
    const int fd = VESK_TRY(stream.fd());
    levels.push(Level{::std::move(stream), fd,
                      alloc::ffi::CString::from_vec_unchecked(alloc::vec::Vec<u8>::from_slice(root.to_bytes()))});
  }
  while (!levels.is_empty()) {
    Level& level = *levels.last();
    const Option<RawDirEntry> entry = VESK_TRY(level.stream.next());
    if (entry.is_none()) {
      // Emptied: close it, then remove it from its parent.
      alloc::ffi::CString name = ::std::move(level.name);
      (void)levels.pop();
      const int parent = levels.is_empty() ? AT_FDCWD : levels.last()->fd;
      core::io::Result<int> removed = unlinkat(parent, name.as_c_str().as_ptr(), AT_REMOVEDIR);
      if (removed.is_err() && removed.error().kind() != core::io::ErrorKind::NotFound)
        return Err(removed.release_error());
      continue;
    }
    const CStr name = entry->name_cstr();
    if (entry->d_type != D_TYPE_DIRECTORY && entry->d_type != D_TYPE_UNKNOWN) {
      VESK_TRY(ignore_vanished(unlinkat(level.fd, name.as_ptr(), 0)));
      continue;
    }
    core::io::Result<DirStream> child = open_dir_nofollow(level.fd, name);
    if (child.is_err()) {
      // Not a directory after all (or a link put in its place): unlink it.
      if (is_os_error(child.error(), ENOTDIR) || is_os_error(child.error(), ELOOP)) {
        VESK_TRY(ignore_vanished(unlinkat(level.fd, name.as_ptr(), 0)));
        continue;
      }
      if (is_os_error(child.error(), ENOENT)) continue;
      return Err(child.release_error());
    }
    const int fd = VESK_TRY(child.value().fd());
    alloc::ffi::CString owned = alloc::ffi::CString::from_vec_unchecked(alloc::vec::Vec<u8>::from_slice(entry->name));
    levels.push(Level{child.release_value(), fd, ::std::move(owned)});
  }
  return Ok();
}

} // namespace

core::io::Result<void> remove_dir_all(CStr path) {
  const FileAttr attr = VESK_TRY(lstat(path));
  if ((attr.stat.st_mode & S_IFMT) == S_IFLNK) {
    (void)VESK_TRY(unlink(path.as_ptr()));
    return Ok();
  }
  return remove_tree(path);
}

} // namespace vesk::std::sys::fs

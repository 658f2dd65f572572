/*
 * Turns path-based file system calls into library Results. Apart from exists, which interprets the
 * outcome of metadata, and fchown, which takes a descriptor, the public functions pass the path's
 * bytes to run_with_cstr, directly or through utimensat_path, and make the system call inside its
 * callback. There VESK_TRY ends the callback early with the error, and the callback's Result
 * becomes the function's own. No state is kept between calls.
 */
#include "std/src/fs/fs.h"

#include "std/src/sys/fs/constants.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/helpers/small_c_string.h"

namespace vesk::std::fs {

using core::ffi::CStr;
using sys::helpers::run_with_cstr;

namespace detail {
// Slot 0 is the access time and slot 1 the modification time, the order utimensat expects. With
// just a modification time set, slot 0 becomes {0, TIME_OMIT} and slot 1 carries the time. The
// omit marker sits in tv_nsec, so the zero seconds beside it are ignored.
TimespecPair to_timespecs(FileTimestamps times) {
  TimespecPair out;
  const Option<SystemTime> t[2] = {times.accessed(), times.modified()};
  for (int i = 0; i < 2; ++i) {
    if (t[i].is_some()) {
      out.times[i].tv_sec = t[i]->as_timespec().tv_sec;
      out.times[i].tv_nsec = t[i]->as_timespec().tv_nsec;
    } else {
      out.times[i].tv_sec = 0;
      out.times[i].tv_nsec = sys::fs::TIME_OMIT;
    }
  }
  return out;
}
} // namespace detail

namespace {
// An absent id is -1, which the ownership calls read as "unchanged".
u32 id_or_unchanged(Option<u32> id) { return id.is_some() ? *id : static_cast<u32>(-1); }
} // namespace

core::io::Result<Metadata> metadata(path::Path path) {
  return run_with_cstr(path.as_bytes(), [](CStr name) -> core::io::Result<Metadata> {
    return Ok(Metadata(VESK_TRY(sys::fs::stat(name))));
  });
}

core::io::Result<Metadata> symlink_metadata(path::Path path) {
  return run_with_cstr(path.as_bytes(), [](CStr name) -> core::io::Result<Metadata> {
    return Ok(Metadata(VESK_TRY(sys::fs::lstat(name))));
  });
}

// Goes through metadata and so follows links: a symbolic link whose target is missing gives false,
// although the link itself is there.
core::io::Result<bool> exists(path::Path path) {
  core::io::Result<Metadata> m = metadata(path);
  if (m.is_ok()) return Ok(true);
  if (m.error().kind() == core::io::ErrorKind::NotFound) return Ok(false);
  return Err(m.release_error());
}

// The mode word is passed on whole, including the file type bits when it came from
// Metadata::permissions().
core::io::Result<void> set_permissions(path::Path path, Permissions permissions) {
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::pal::cvt_r([&] { return sys::fs::syscalls().chmod(name.as_ptr(), permissions.mode()); }));
    return Ok();
  });
}

// Tries fchmodat on the name first and falls back to a descriptor when that is unsupported. The
// first error is kept because it is the one to report if the path turns out to be a link.
core::io::Result<void> set_permissions_nofollow(path::Path path, Permissions permissions) {
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<void> {
    core::io::Result<int> changed = sys::pal::cvt_r([&] {
      return sys::fs::syscalls().fchmodat(sys::fs::AT_CURRENT_DIRECTORY, name.as_ptr(), permissions.mode(),
                                          sys::fs::AT_NO_FOLLOW);
    });
    if (changed.is_ok()) return Ok();
    core::io::Error first = changed.release_error();
    // Other failures, such as a missing file or a denied permission, are final and skip the
    // fallback.
    if (first.kind() != core::io::ErrorKind::Unsupported) return Err(::std::move(first));
    // Changing a link's mode is unsupported here; the path may still be a
    // file that is not a link. O_NONBLOCK: a read open of a FIFO without a
    // writer would block for ever.
    sys::fs::OpenOptions options;
    options.read = true;
    options.custom_flags = sys::fs::OPEN_NO_FOLLOW | sys::fs::OPEN_NONBLOCKING;
    core::io::Result<os::fd::OwnedFd> fd = sys::fs::open_c(name, options);
    if (fd.is_err()) {
      // O_NOFOLLOW makes the open of a link fail with this kind, which shows that the path is a
      // link; the caller then gets the fchmodat error rather than a puzzling loop error.
      if (fd.error().kind() == core::io::ErrorKind::FilesystemLoop) return Err(::std::move(first));
      return Err(fd.release_error());
    }
    // Works on the file that was opened, so replacing the name in the meantime does not redirect
    // the change. The OwnedFd closes the descriptor on every return below.
    core::io::Result<int> fallback =
        sys::pal::cvt_r([&] { return sys::fs::syscalls().fchmod(fd.value().as_raw_fd(), permissions.mode()); });
    if (fallback.is_err()) {
      if (fallback.error().kind() == core::io::ErrorKind::FilesystemLoop) return Err(::std::move(first));
      return Err(fallback.release_error());
    }
    return Ok();
  });
}

namespace {
// Shared by both set_times forms, which differ in flags alone: 0 follows a final link,
// AT_NO_FOLLOW changes the link's own times. A relative path is resolved from the current
// directory.
core::io::Result<void> utimensat_path(path::Path path, FileTimestamps times, int flags) {
  const detail::TimespecPair t = detail::to_timespecs(times);
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::utimensat(sys::fs::AT_CURRENT_DIRECTORY, name.as_ptr(), t.times, flags));
    return Ok();
  });
}
} // namespace

core::io::Result<void> set_times(path::Path path, FileTimestamps times) { return utimensat_path(path, times, 0); }
core::io::Result<void> set_times_nofollow(path::Path path, FileTimestamps times) {
  return utimensat_path(path, times, sys::fs::AT_NO_FOLLOW);
}

// With uid 1000 and no gid the call receives 1000 and 4294967295, and the group stays as it is.
// Passing 4294967295 explicitly therefore means unchanged too.
core::io::Result<void> chown(path::Path path, Option<u32> uid, Option<u32> gid) {
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::chown(name.as_ptr(), id_or_unchanged(uid), id_or_unchanged(gid)));
    return Ok();
  });
}

core::io::Result<void> lchown(path::Path path, Option<u32> uid, Option<u32> gid) {
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::lchown(name.as_ptr(), id_or_unchanged(uid), id_or_unchanged(gid)));
    return Ok();
  });
}

// There is no name here, hence no NUL check; the descriptor is borrowed and stays open.
core::io::Result<void> fchown(os::fd::BorrowedFd fd, Option<u32> uid, Option<u32> gid) {
  (void)VESK_TRY(sys::fs::fchown(fd.as_raw_fd(), id_or_unchanged(uid), id_or_unchanged(gid)));
  return Ok();
}

// chroot(2) does not move the working directory, so relative names still resolve from the old one
// until the caller changes directory.
core::io::Result<void> chroot(path::Path path) {
  return run_with_cstr(path.as_bytes(), [](CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::chroot(name.as_ptr()));
    return Ok();
  });
}

// The system reduces mode by the umask, and an existing name makes the call fail.
core::io::Result<void> mkfifo(path::Path path, u32 mode) {
  return run_with_cstr(path.as_bytes(), [&](CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::mkfifo(name.as_ptr(), mode));
    return Ok();
  });
}

} // namespace vesk::std::fs

/*
 * Translates open options into kernel flags and opens files or directories, by path or relative to
 * an open directory. Access bits and creation bits are computed separately, each step rejecting
 * the combinations it cannot express, and are then merged with the filtered custom flags. Option
 * errors therefore surface before any descriptor exists. Each successful open hands its raw
 * descriptor straight to an OwnedFd, which from then on owns it.
 */
#include "std/src/sys/fs/open.h"

#include "alloc/src/io/error.h"
#include "std/src/sys/fd/syscalls.h"
#include "std/src/sys/fs/syscalls.h"

#include <fcntl.h>

namespace vesk::std::sys::fs {

namespace {
core::io::Error invalid(Str message) { return alloc::io::new_error(core::io::ErrorKind::InvalidInput, message); }
constexpr Str NEEDS_WRITE = "creating or truncating a file requires write or append access";
} // namespace

// `append` is tested first, so `write` makes no difference beside it: append with write still
// gives O_WRONLY | O_APPEND.
core::io::Result<int> access_mode(const OpenOptions& o) {
  if (o.append) return Ok(o.read ? O_RDWR | O_APPEND : O_WRONLY | O_APPEND);
  if (o.read && o.write) return Ok(O_RDWR);
  if (o.write) return Ok(O_WRONLY);
  if (o.read) return Ok(O_RDONLY);
  if (o.create || o.create_new || o.truncate) return Err(invalid(NEEDS_WRITE));
  return Err(invalid("must specify at least one of read, write, or append access"));
}

// `create_new` outranks `create` and `truncate`. O_EXCL guarantees a new, empty file, leaving
// nothing to truncate, which is why append with truncate is accepted beside it.
core::io::Result<int> creation_mode(const OpenOptions& o) {
  if (!o.write && !o.append) {
    if (o.truncate || o.create || o.create_new) return Err(invalid(NEEDS_WRITE));
  } else if (o.append && o.truncate && !o.create_new) {
    return Err(invalid("append and truncate cannot both be enabled"));
  }
  if (o.create_new) return Ok(O_CREAT | O_EXCL);
  if (o.create) return Ok(o.truncate ? O_CREAT | O_TRUNC : O_CREAT);
  if (o.truncate) return Ok(O_TRUNC);
  return Ok(0);
}

core::io::Result<os::fd::OwnedFd> open_c(core::ffi::CStr path, const OpenOptions& options) {
  // The operands of | have no fixed evaluation order, but when both helpers fail they return the
  // same message. Clearing O_ACCMODE matters because access modes are values, not independent
  // bits: O_WRONLY (1) merged into O_RDWR (2) would give 3.
  const int flags = VESK_TRY(access_mode(options)) | VESK_TRY(creation_mode(options)) |
                    (options.custom_flags & ~(O_ACCMODE | O_CLOEXEC)) | O_CLOEXEC;
  const int fd = VESK_TRY(pal::cvt_r([&] { return fd::syscalls().open64(path.as_ptr(), flags, options.mode); }));
  return Ok(os::fd::OwnedFd::from_raw_fd(fd));
}

namespace {
core::io::Result<void> check_directory_options(const OpenOptions& o) {
  if (o.write || o.append || o.create || o.create_new || o.truncate)
    return Err(invalid("a directory cannot be opened for writing, appending, creating or truncating"));
  return Ok();
}

// The flags of an open of `options`, with `extra` added to the custom
// flags' cleared bits.
core::io::Result<int> flags_of(const OpenOptions& options, int extra) {
  return Ok(VESK_TRY(access_mode(options)) | VESK_TRY(creation_mode(options)) |
            (options.custom_flags & ~(O_ACCMODE | O_CLOEXEC | extra)) | O_CLOEXEC | extra);
}
} // namespace

// `read` must be set: once the check has ruled out writing and appending, `access_mode` refuses
// options without it.
core::io::Result<os::fd::OwnedFd> open_dir_c(core::ffi::CStr path, const OpenOptions& options) {
  VESK_TRY(check_directory_options(options));
  const int flags = VESK_TRY(flags_of(options, O_DIRECTORY));
  const int fd = VESK_TRY(pal::cvt_r([&] { return fd::syscalls().open64(path.as_ptr(), flags, options.mode); }));
  return Ok(os::fd::OwnedFd::from_raw_fd(fd));
}

// An O_PATH descriptor serves as the base of relative calls but cannot itself be read or listed.
core::io::Result<os::fd::OwnedFd> open_for_traversal_c(core::ffi::CStr path) {
  const int fd =
      VESK_TRY(pal::cvt_r([&] { return fd::syscalls().open64(path.as_ptr(), O_PATH | O_CLOEXEC | O_DIRECTORY, 0); }));
  return Ok(os::fd::OwnedFd::from_raw_fd(fd));
}

core::io::Result<os::fd::OwnedFd> open_at_c(int dirfd, core::ffi::CStr name, const OpenOptions& options,
                                            OpenAtKind kind) {
  // Only the Directory kind is restricted; File adds no O_DIRECTORY, so a read-only open of a name
  // that is a directory still succeeds.
  if (kind == OpenAtKind::Directory) VESK_TRY(check_directory_options(options));
  const int flags = VESK_TRY(flags_of(options, kind == OpenAtKind::Directory ? O_DIRECTORY : 0));
  const int fd =
      VESK_TRY(pal::cvt_r([&] { return fs::syscalls().openat64(dirfd, name.as_ptr(), flags, options.mode); }));
  return Ok(os::fd::OwnedFd::from_raw_fd(fd));
}

} // namespace vesk::std::sys::fs

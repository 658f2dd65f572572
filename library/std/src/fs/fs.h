// The file system operations by path: metadata, existence, permissions,
// times, ownership, chroot and FIFOs.
//
// Each takes its name as a Path and passes it to the system as a
// NUL-terminated string (sys/helpers/small_c_string.h): a NUL byte in it
// fails with "file name contained an unexpected NUL byte" (InvalidInput)
// before any call. Every other failure is the OS error of the call.
// `set_permissions` (chmod) and `set_permissions_nofollow` (fchmodat)
// retry while interrupted; the others do not.
//
// An absent uid or gid of the ownership calls leaves that id unchanged.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "std/src/fs/file.h"
#include "std/src/fs/metadata.h"
#include "std/src/fs/open_options.h"
#include "std/src/os/fd/owned.h"
#include "std/src/path/path.h"

namespace vesk::std::fs {

// Following symbolic links, and not following them.
[[gnu::visibility("default")]] core::io::Result<Metadata> metadata(path::Path path);
[[gnu::visibility("default")]] core::io::Result<Metadata> symlink_metadata(path::Path path);
// True when `metadata` succeeds, false when it fails with NotFound; any
// other error (NotADirectory for a name under a regular file, permission
// denied) is returned, since the answer is then unknown.
[[gnu::visibility("default")]] core::io::Result<bool> exists(path::Path path);

[[gnu::visibility("default")]] core::io::Result<void> set_permissions(path::Path path, Permissions permissions);
// The same without following a final symbolic link. Where the system
// cannot change a link's mode it refuses, and that first error is reported
// for a link; for a file that is not a link, the mode is set through a
// descriptor opened with O_NOFOLLOW and O_NONBLOCK (so that a FIFO does
// not block the open).
[[gnu::visibility("default")]] core::io::Result<void> set_permissions_nofollow(path::Path path,
                                                                               Permissions permissions);
[[gnu::visibility("default")]] core::io::Result<void> set_times(path::Path path, FileTimestamps times);
[[gnu::visibility("default")]] core::io::Result<void> set_times_nofollow(path::Path path, FileTimestamps times);

[[gnu::visibility("default")]] core::io::Result<void> chown(path::Path path, Option<u32> uid, Option<u32> gid);
[[gnu::visibility("default")]] core::io::Result<void> lchown(path::Path path, Option<u32> uid, Option<u32> gid);
[[gnu::visibility("default")]] core::io::Result<void> fchown(os::fd::BorrowedFd fd, Option<u32> uid, Option<u32> gid);
[[gnu::visibility("default")]] core::io::Result<void> chroot(path::Path path);
[[gnu::visibility("default")]] core::io::Result<void> mkfifo(path::Path path, u32 mode);

namespace detail {
// The two timespecs of utimensat and futimens, UTIME_OMIT for an absent
// time.
struct TimespecPair {
  struct timespec times[2];
};
TimespecPair to_timespecs(FileTimestamps times);
} // namespace detail

} // namespace vesk::std::fs

#pragma once
// Files and their metadata.
//
// What you get: `vesk::fs::File` (an open file: Read, Write and Seek,
// positioned reads and writes, length, syncing, advisory locks,
// permissions and timestamps), `OpenOptions` with every flag, the creation
// mode and custom flags, `Metadata` with `FileType`, `Permissions` and the
// creation time where the file system keeps one, and the path operations
// `metadata`, `symlink_metadata`, `exists`, `set_permissions`,
// `set_permissions_nofollow`, `set_times`, `set_times_nofollow`, `chown`,
// `lchown`, `fchown`, `chroot` and `mkfifo`. Every failure is an
// `io::Error`; every file is opened close-on-exec.

#include "std/src/fs/file.h"
#include "std/src/fs/fs.h"
#include "std/src/fs/metadata.h"
#include "std/src/fs/open_options.h"

namespace vesk::fs {
using ::vesk::std::fs::chown;
using ::vesk::std::fs::chroot;
using ::vesk::std::fs::exists;
using ::vesk::std::fs::fchown;
using ::vesk::std::fs::File;
using ::vesk::std::fs::FileTimestamps;
using ::vesk::std::fs::FileType;
using ::vesk::std::fs::lchown;
using ::vesk::std::fs::Metadata;
using ::vesk::std::fs::metadata;
using ::vesk::std::fs::mkfifo;
using ::vesk::std::fs::OpenOptions;
using ::vesk::std::fs::Permissions;
using ::vesk::std::fs::set_permissions;
using ::vesk::std::fs::set_permissions_nofollow;
using ::vesk::std::fs::set_times;
using ::vesk::std::fs::set_times_nofollow;
using ::vesk::std::fs::symlink_metadata;
using ::vesk::std::fs::TryLockError;
} // namespace vesk::fs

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
//
// Whole files and names: `read`, `read_to_string` and `write` in one call
// (sized once from the metadata); `copy` (contents and permissions, moved
// by the kernel where it can, refused onto the source itself); `rename`,
// `hard_link`, `symlink`/`soft_link`, `read_link`, `canonicalize`;
// `remove_file`, `remove_dir`. Directories: `read_dir` yields `DirEntry`
// values (`path`, `file_name`, `file_type`, `metadata`) that keep the open
// stream alive; `create_dir`, `create_dir_all` and `DirBuilder` (mode,
// recursive); `remove_dir_all`, which never follows a symbolic link; `Dir`,
// an open directory through which names are opened, made, removed and
// renamed relative to it. `vesk::env::current_exe` is the running
// program's path. The listing, the link texts and the paths allocate.

#include "std/src/env/dirs.h"
#include "std/src/fs/copy.h"
#include "std/src/fs/dir.h"
#include "std/src/fs/dir_builder.h"
#include "std/src/fs/file.h"
#include "std/src/fs/fs.h"
#include "std/src/fs/links.h"
#include "std/src/fs/metadata.h"
#include "std/src/fs/open_options.h"
#include "std/src/fs/read_dir.h"
#include "std/src/fs/remove.h"
#include "std/src/fs/whole_file.h"

namespace vesk::fs {
using ::vesk::std::fs::canonicalize;
using ::vesk::std::fs::chown;
using ::vesk::std::fs::chroot;
using ::vesk::std::fs::copy;
using ::vesk::std::fs::create_dir;
using ::vesk::std::fs::create_dir_all;
using ::vesk::std::fs::Dir;
using ::vesk::std::fs::DirBuilder;
using ::vesk::std::fs::DirEntry;
using ::vesk::std::fs::exists;
using ::vesk::std::fs::fchown;
using ::vesk::std::fs::File;
using ::vesk::std::fs::FileTimestamps;
using ::vesk::std::fs::FileType;
using ::vesk::std::fs::hard_link;
using ::vesk::std::fs::lchown;
using ::vesk::std::fs::Metadata;
using ::vesk::std::fs::metadata;
using ::vesk::std::fs::mkfifo;
using ::vesk::std::fs::OpenOptions;
using ::vesk::std::fs::Permissions;
using ::vesk::std::fs::read;
using ::vesk::std::fs::read_dir;
using ::vesk::std::fs::read_link;
using ::vesk::std::fs::read_to_string;
using ::vesk::std::fs::ReadDir;
using ::vesk::std::fs::remove_dir;
using ::vesk::std::fs::remove_dir_all;
using ::vesk::std::fs::remove_file;
using ::vesk::std::fs::rename;
using ::vesk::std::fs::set_permissions;
using ::vesk::std::fs::set_permissions_nofollow;
using ::vesk::std::fs::set_times;
using ::vesk::std::fs::set_times_nofollow;
using ::vesk::std::fs::soft_link;
using ::vesk::std::fs::symlink;
using ::vesk::std::fs::symlink_metadata;
using ::vesk::std::fs::TryLockError;
using ::vesk::std::fs::write;
} // namespace vesk::fs

namespace vesk::env {
using ::vesk::std::env::current_exe;
} // namespace vesk::env

// The platform's numbers that the file code outside the system layer
// names: the type and special bits of a mode word, the flock operations,
// the lseek origins, the access bits of the open flags, and the *at(2)
// and timestamp constants.
//
// They are the values of the C headers, re-exported under names of their
// own (the C names are macros and cannot be redeclared), so that the file
// and path code need not include a platform header. Nothing here has code.
#pragma once

#include "core/src/primitive/int.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::std::sys::fs {

// The file-type field of a mode word and its values.
inline constexpr u32 MODE_TYPE_MASK = S_IFMT;
inline constexpr u32 MODE_REGULAR = S_IFREG;
inline constexpr u32 MODE_DIRECTORY = S_IFDIR;
inline constexpr u32 MODE_SYMLINK = S_IFLNK;
inline constexpr u32 MODE_FIFO = S_IFIFO;
inline constexpr u32 MODE_CHAR_DEVICE = S_IFCHR;
inline constexpr u32 MODE_BLOCK_DEVICE = S_IFBLK;
inline constexpr u32 MODE_SOCKET = S_IFSOCK;

// The special permission bits and the execute bits they share a column
// with in `ls -l`.
inline constexpr u32 MODE_SET_UID = S_ISUID;
inline constexpr u32 MODE_SET_GID = S_ISGID;
inline constexpr u32 MODE_STICKY = S_ISVTX;
inline constexpr u32 MODE_OWNER_EXECUTE = S_IXUSR;
inline constexpr u32 MODE_GROUP_EXECUTE = S_IXGRP;
inline constexpr u32 MODE_OTHER_EXECUTE = S_IXOTH;

// statx's result-mask bit for the birth time.
inline constexpr u32 STATX_BIRTH_TIME = STATX_BTIME;

// flock(2) operations.
inline constexpr int LOCK_EXCLUSIVE = LOCK_EX;
inline constexpr int LOCK_SHARED = LOCK_SH;
inline constexpr int LOCK_UNLOCK = LOCK_UN;
inline constexpr int LOCK_NONBLOCKING = LOCK_NB;

// lseek(2) origins.
inline constexpr int SEEK_FROM_START = SEEK_SET;
inline constexpr int SEEK_FROM_CURRENT = SEEK_CUR;
inline constexpr int SEEK_FROM_END = SEEK_END;

// The access field of the open flags and its values, and the fcntl(2)
// command that reads the flags of an open file.
inline constexpr int OPEN_ACCESS_MASK = O_ACCMODE;
inline constexpr int OPEN_READ_ONLY = O_RDONLY;
inline constexpr int OPEN_WRITE_ONLY = O_WRONLY;
inline constexpr int OPEN_READ_WRITE = O_RDWR;
inline constexpr int OPEN_NO_FOLLOW = O_NOFOLLOW;
inline constexpr int OPEN_NONBLOCKING = O_NONBLOCK;
inline constexpr int GET_STATUS_FLAGS = F_GETFL;

// The *at(2) calls: the current directory as the base, and the flag that
// acts on a final symbolic link itself.
inline constexpr int AT_CURRENT_DIRECTORY = AT_FDCWD;
inline constexpr int AT_NO_FOLLOW = AT_SYMLINK_NOFOLLOW;
// unlinkat(2) of a directory.
inline constexpr int AT_REMOVE_DIRECTORY = AT_REMOVEDIR;

// The nanoseconds of a time that utimensat(2) and futimens(2) leave as it
// is.
inline constexpr long TIME_OMIT = UTIME_OMIT;

} // namespace vesk::std::sys::fs

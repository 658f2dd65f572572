// Opening a file: the open options as the kernel takes them.
//
// `OpenOptions` is the plain record behind fs::OpenOptions. `open_c`
// turns it into open64 flags and opens the named file, retrying while the
// call is interrupted. The descriptor is close-on-exec from birth,
// whatever the custom flags say, and the custom flags never change the
// access mode (their two access bits are cleared).
//
// Combinations that name no access, or ask to create or truncate without
// write access, or to append and truncate, fail with a custom InvalidInput
// error before any system call (see `access_mode` and `creation_mode`).
#pragma once

#include "core/src/ffi/c_str.h"
#include "core/src/io/error/error.h"
#include "std/src/os/fd/owned.h"

namespace vesk::std::sys::fs {

struct OpenOptions {
  i32 custom_flags = 0;
  u32 mode = 0666;
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;
};

// O_RDONLY, O_WRONLY, O_RDWR, with O_APPEND for `append`; or the error
// "creating or truncating a file requires write or append access" when
// none of read, write, append is set but a creation flag is, else "must
// specify at least one of read, write, or append access".
[[gnu::visibility("default")]] core::io::Result<int> access_mode(const OpenOptions& options);
// O_CREAT|O_EXCL, O_CREAT[|O_TRUNC], O_TRUNC or nothing; the error
// "creating or truncating a file requires write or append access" for a
// creation flag with read access only, and "append and truncate cannot
// both be enabled" for append with truncate (but not create_new).
[[gnu::visibility("default")]] core::io::Result<int> creation_mode(const OpenOptions& options);

// The descriptor of the file `path` opened as `options` say.
[[gnu::visibility("default")]] core::io::Result<os::fd::OwnedFd> open_c(core::ffi::CStr path,
                                                                        const OpenOptions& options);

// The directory `path` (O_DIRECTORY), opened as `options` say. Write,
// append, create and truncate fail with InvalidInput before any call:
// the kernel would refuse them for a directory, some of them only after
// creating a regular file.
[[gnu::visibility("default")]] core::io::Result<os::fd::OwnedFd> open_dir_c(core::ffi::CStr path,
                                                                            const OpenOptions& options);
// The directory `path` for naming what is under it only (O_PATH |
// O_DIRECTORY): no read access is needed.
[[gnu::visibility("default")]] core::io::Result<os::fd::OwnedFd> open_for_traversal_c(core::ffi::CStr path);
// `name` relative to the open directory `dirfd` (openat), as `options`
// say; a directory (with the checks of `open_dir_c`) when `directory`.
enum class OpenAtKind : u8 { File, Directory };
[[gnu::visibility("default")]] core::io::Result<os::fd::OwnedFd> open_at_c(int dirfd, core::ffi::CStr name,
                                                                           const OpenOptions& options, OpenAtKind kind);

} // namespace vesk::std::sys::fs

// copy: a file's contents and permissions to another name.
//
// `copy(from, to)` opens `from` (following a link) and fails with "the
// source path is neither a regular file nor a symlink to a regular file"
// (InvalidInput) unless it is a regular file (a FIFO source without a
// writer is refused too, not waited for). It opens `to` for writing,
// creating it with the source's mode (before the umask). When `to` is the
// same file as `from` (the same device and inode, through any name or
// link) it fails with "the source and destination are the same file"
// (InvalidInput) and nothing is changed; otherwise a regular destination
// is truncated and given the source's permissions, while a FIFO or a
// device keeps its own.
//
// The bytes move inside the kernel where it can: copy_file_range between
// regular files (sharing blocks on file systems that can), else sendfile
// (not into a FIFO or a socket), and from wherever those stop, a loop
// through an 8192-byte stack buffer (sys/io/kernel_copy.h). A source that
// reports size 0, as files of /proc do, is read by that loop to its real
// end. Yields the bytes copied. Both files are closed on every path; the
// other failures are the OS errors of the calls (an error after some bytes
// leaves a partly written destination). Nothing is allocated.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::fs {

[[gnu::visibility("default")]] core::io::Result<u64> copy(path::Path from, path::Path to);

} // namespace vesk::std::fs

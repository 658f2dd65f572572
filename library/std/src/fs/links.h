// Names and links: renaming, hard and symbolic links, reading a link, and
// the canonical form of a path.
//
// `rename(from, to)` (rename(2)) replaces `to` when it exists. `hard_link`
// (linkat, flags 0) gives an existing file a second name; when `original`
// is a symbolic link the new name links to the link itself, not to its
// target. `symlink(target, link)` stores `target` unchanged (it need not
// exist); `soft_link` is the same call. `read_link` yields a link's stored
// text, however long (it grows its buffer from 256 bytes until the text
// fits). `canonicalize` is the absolute path with every link resolved and
// no "." or ".." (realpath); the file must exist.
//
// Every name goes through the NUL check ("file name contained an
// unexpected NUL byte") before any call; the other failures are the OS
// errors of the calls. None is retried. `read_link` and `canonicalize`
// allocate their result.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::fs {

[[gnu::visibility("default")]] core::io::Result<void> rename(path::Path from, path::Path to);
[[gnu::visibility("default")]] core::io::Result<void> hard_link(path::Path original, path::Path link);
[[gnu::visibility("default")]] core::io::Result<void> symlink(path::Path target, path::Path link);
inline core::io::Result<void> soft_link(path::Path target, path::Path link) { return symlink(target, link); }
[[gnu::visibility("default")]] core::io::Result<path::PathBuf> read_link(path::Path path);
[[gnu::visibility("default")]] core::io::Result<path::PathBuf> canonicalize(path::Path path);

} // namespace vesk::std::fs

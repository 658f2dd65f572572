// Removing a directory tree without ever following a symbolic link.
//
// `remove_dir_all(path)`: when `path` itself is a symbolic link (by
// lstat), only the link is removed. Otherwise every directory of the tree
// is opened with O_NOFOLLOW | O_DIRECTORY relative to its already-open
// parent, so a link found anywhere in the tree, or put in place of a
// directory while the removal runs, is unlinked and never entered: nothing
// outside the tree is touched. Entries that vanish meanwhile (ENOENT) are
// skipped; any other failure stops the removal and is returned, leaving
// what was not yet removed.
//
// The walk keeps one open directory per level on a list of its own, not
// on the call stack, so a deep tree cannot overflow the stack; a tree
// deeper than the descriptor limit fails with that limit's error (EMFILE).
// It allocates each level's name. The caller refuses the names it must
// not remove (fs::remove_dir_all: a final "." or "..").
#pragma once

#include "core/src/ffi/c_str.h"
#include "core/src/io/error/error.h"

namespace vesk::std::sys::fs {

[[gnu::visibility("default")]] core::io::Result<void> remove_dir_all(core::ffi::CStr path);

} // namespace vesk::std::sys::fs

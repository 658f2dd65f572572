// Removing names: a file or link, an empty directory, a whole tree.
//
// `remove_file` (unlink) removes a name that is not a directory; a symbolic
// link goes, never its target. `remove_dir` (rmdir) removes an empty
// directory. `remove_dir_all` removes a directory and everything below it
// without ever following a symbolic link: a link in the tree, or one put in
// place of a directory while the removal runs, is unlinked and nothing
// outside the tree is touched (sys/fs/remove_dir_all.h). When the path
// itself names a link, with or without a trailing "/", only the link goes.
// A path whose last piece is "." or ".." fails with InvalidInput before
// any call (the directory a "." names cannot be removed through it, and a
// ".." would name the parent). A regular file fails with NotADirectory.
// Entries that vanish meanwhile are skipped; any other failure stops the
// removal and is returned.
//
// Every name goes through the NUL check ("file name contained an
// unexpected NUL byte"); the other failures are the OS errors of the
// calls. None is retried.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::fs {

[[gnu::visibility("default")]] core::io::Result<void> remove_file(path::Path path);
[[gnu::visibility("default")]] core::io::Result<void> remove_dir(path::Path path);
[[gnu::visibility("default")]] core::io::Result<void> remove_dir_all(path::Path path);

} // namespace vesk::std::fs

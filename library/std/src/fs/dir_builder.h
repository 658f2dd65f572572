// DirBuilder, create_dir and create_dir_all: making directories.
//
// A DirBuilder holds the permission bits of the directories it makes
// (default 0o777, before the umask) and whether it makes the whole chain.
// `create` makes one directory with mkdir (its OS error is returned, kind
// AlreadyExists when the name exists), or, recursive, every missing
// directory of the path from the outermost inwards. The recursive form
// succeeds at once for a path without a parent (the empty path, the root),
// and tolerates others making the same directories meanwhile: a directory
// that appears under it counts as made. A name that exists and is no
// directory fails with AlreadyExists; a name below a regular file with
// NotADirectory. Only the recursive form allocates (one list of the
// missing levels, views into the path).
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::fs {

class [[gnu::visibility("default")]] DirBuilder {
public:
  constexpr DirBuilder() = default;
  constexpr DirBuilder& recursive(bool value) {
    recursive_ = value;
    return *this;
  }
  // The permission bits of the directories made (before the umask).
  constexpr DirBuilder& mode(u32 value) {
    mode_ = value;
    return *this;
  }
  core::io::Result<void> create(path::Path path) const;

private:
  core::io::Result<void> create_dir_all(path::Path path) const;
  u32 mode_ = 0777;
  bool recursive_ = false;
};

// One directory, mode 0o777; its parent must exist.
[[gnu::visibility("default")]] core::io::Result<void> create_dir(path::Path path);
// The directory and every missing ancestor.
[[gnu::visibility("default")]] core::io::Result<void> create_dir_all(path::Path path);

} // namespace vesk::std::fs

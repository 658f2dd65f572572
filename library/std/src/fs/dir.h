// Dir: an open directory, through which files and directories are opened,
// made, removed and renamed by names relative to it.
//
// A Dir owns its descriptor (close-on-exec, closed when the Dir is
// destroyed; move-only). Names relative to an open directory keep naming
// what is under it even if the directory is renamed or a link is put in
// place of one of its ancestors: the path is resolved once, when the Dir
// is opened.
//
// `open` takes read-only options: write, append, create and truncate fail
// with InvalidInput before any call (the same for `open_dir`).
// `open_for_traversal` opens for naming only (O_PATH): no read permission
// is needed, and nothing can be listed through it. `open_file` opens a
// file under the directory with the file rules of OpenOptions;
// `create_dir` makes a directory (mode 0o777 before the umask);
// `remove_file` and `remove_dir` remove a name (unlinkat); `rename` moves
// a name to a name under another (or the same) Dir; `metadata` describes
// the directory itself. Names go through the NUL check; the other
// failures are the OS errors of the calls. Opening is retried while
// interrupted, nothing else is.
//
// Debug: Dir { fd: 3, path: "/tmp/x", read: true, write: false }, as File.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "std/src/fs/file.h"
#include "std/src/fs/metadata.h"
#include "std/src/fs/open_options.h"
#include "std/src/os/fd/owned.h"
#include "std/src/path/path.h"

#include <utility>

namespace vesk::std::fs {

class [[gnu::visibility("default")]] Dir {
public:
  explicit Dir(os::fd::OwnedFd fd) : fd_(::std::move(fd)) {}
  static core::io::Result<Dir> open(path::Path path, const OpenOptions& options);
  static core::io::Result<Dir> open(path::Path path) { return open(path, OpenOptions().read(true)); }
  static core::io::Result<Dir> open_for_traversal(path::Path path);

  Dir(Dir &&) noexcept = default;
  Dir& operator=(Dir&&) noexcept = default;
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;

  os::fd::RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return fd_.as_fd(); }

  core::io::Result<File> open_file(path::Path name, const OpenOptions& options) const;
  core::io::Result<Dir> open_dir(path::Path name, const OpenOptions& options) const;
  core::io::Result<void> create_dir(path::Path name) const;
  core::io::Result<void> remove_file(path::Path name) const;
  core::io::Result<void> remove_dir(path::Path name) const;
  core::io::Result<void> rename(path::Path from, const Dir& to_dir, path::Path to) const;
  core::io::Result<Metadata> metadata() const;

private:
  os::fd::OwnedFd fd_;
};

} // namespace vesk::std::fs

namespace vesk::core::fmt {
template <> struct Debug<std::fs::Dir> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::Dir& dir, Formatter& f);
};
} // namespace vesk::core::fmt

// OpenOptions: how a file is opened, set flag by flag and then `open`ed.
//
// Every flag starts false, the creation mode at 0o666 (before the umask)
// and the custom flags at 0. `read`, `write` and `append` choose the
// access; `truncate`, `create` and `create_new` what happens to the file
// (create_new fails with AlreadyExists when the name exists, even as a
// dangling link, and overrides create and truncate). Invalid combinations
// fail with InvalidInput before the system is asked (sys/fs/open.h).
// `custom_flags` adds open(2) flags; the access bits and O_CLOEXEC among
// them are ignored, since every file the library opens is close-on-exec.
//
// Debug: OpenOptions { read, write, append, truncate, create, create_new,
// custom_flags, mode }.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "std/src/path/path.h"
#include "std/src/sys/fs/open.h"

namespace vesk::std::fs {

class File;

class [[gnu::visibility("default")]] OpenOptions {
public:
  constexpr OpenOptions() = default;
  constexpr OpenOptions& read(bool value) {
    inner_.read = value;
    return *this;
  }
  constexpr OpenOptions& write(bool value) {
    inner_.write = value;
    return *this;
  }
  constexpr OpenOptions& append(bool value) {
    inner_.append = value;
    return *this;
  }
  constexpr OpenOptions& truncate(bool value) {
    inner_.truncate = value;
    return *this;
  }
  constexpr OpenOptions& create(bool value) {
    inner_.create = value;
    return *this;
  }
  constexpr OpenOptions& create_new(bool value) {
    inner_.create_new = value;
    return *this;
  }
  // The permission bits of a file this open creates (before the umask).
  constexpr OpenOptions& mode(u32 value) {
    inner_.mode = value;
    return *this;
  }
  constexpr OpenOptions& custom_flags(i32 flags) {
    inner_.custom_flags = flags;
    return *this;
  }

  // Opens `path`; the option errors, "file name contained an unexpected
  // NUL byte", or the OS error of open(2).
  core::io::Result<File> open(path::Path path) const;

  const sys::fs::OpenOptions& as_inner() const { return inner_; }

private:
  sys::fs::OpenOptions inner_;
};

} // namespace vesk::std::fs

namespace vesk::core::fmt {
template <> struct Debug<std::fs::OpenOptions> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::OpenOptions& options, Formatter& f);
};
} // namespace vesk::core::fmt

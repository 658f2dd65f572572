// What the three examples share: printing to standard output and error,
// and opening a file for reading, on plain descriptors.
//
// FIXME: the library's files and standard streams are not built yet; when
// they are, the examples open files and print through them instead, and
// this header goes.
#pragma once

#include "vesk/fmt.h"
#include "vesk/io.h"

#include <fcntl.h>
#include <unistd.h>

namespace console {

using namespace vesk::prelude;

// A descriptor borrowed as a stream: the duplicate closes, the original
// stays open.
inline vesk::io::PipeWriter stream_of(int fd) {
  return vesk::io::PipeWriter::from_raw_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

inline void print(vesk::fmt::Arguments args) {
  static vesk::io::PipeWriter out = stream_of(1);
  // A closed or full standard output is not worth a second report.
  (void)out.write_fmt(args);
}
inline void error(vesk::fmt::Arguments args) {
  static vesk::io::PipeWriter err = stream_of(2);
  (void)err.write_fmt(args);
}

// The file at `path` opened for reading, or the OS error (NotFound,
// PermissionDenied, ...). A directory opens; reading it fails (EISDIR).
inline vesk::io::Result<vesk::io::PipeReader> open_read(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err(vesk::io::last_os_error());
  return Ok(vesk::io::PipeReader::from_raw_fd(fd));
}

} // namespace console

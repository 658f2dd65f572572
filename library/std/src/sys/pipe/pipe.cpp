#include "std/src/sys/pipe/pipe.h"

#include "std/src/sys/fd/syscalls.h"

#include <fcntl.h>

namespace vesk::std::sys::pipe {

core::io::Result<Pipe> pipe() {
  int fds[2];
  // On failure the array holds nothing meaningful: it is not read.
  (void)VESK_TRY(fd::pipe2(fds, O_CLOEXEC));
  return Ok(Pipe{PipeEnd::from_raw_fd(fds[0]), PipeEnd::from_raw_fd(fds[1])});
}

} // namespace vesk::std::sys::pipe

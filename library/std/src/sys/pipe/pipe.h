// Anonymous pipes: `pipe` makes a pipe whose two ends are close-on-exec
// from birth (pipe2 with O_CLOEXEC), so a spawn in another thread never
// inherits them.
// The public stream form is io::pipe (std/src/io/pipe.h).
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/sys/fd/fd.h"

namespace vesk::std::sys::pipe {

// One end of a pipe.
using PipeEnd = fd::FileDesc;

struct Pipe {
  PipeEnd read;
  PipeEnd write;
};

// The read end and the write end of a new pipe; pipe2's OS error (EMFILE,
// ENFILE) otherwise, with the descriptor array left unread. Panics "fd !=
// -1" should the kernel report success with a -1 descriptor.
[[gnu::visibility("default")]] core::io::Result<Pipe> pipe();

} // namespace vesk::std::sys::pipe

// Anonymous pipes: `pipe` makes a pipe whose two ends are close-on-exec
// from birth (pipe2 with O_CLOEXEC), so a spawn in another thread never
// inherits them.
//
// FIXME: the public io::pipe with PipeReader and PipeWriter is not built;
// it wraps these ends in the Read and Write interfaces of the io module.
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

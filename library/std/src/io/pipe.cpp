/*
 * Creates pipes and duplicates their ends, handing each descriptor by move to the PipeReader or
 * PipeWriter that will own it. Errors from the descriptor and system layers go back to the caller
 * before any end is built.
 */
#include "std/src/io/pipe.h"

#include "std/src/sys/pipe/pipe.h"

namespace vesk::std::io {

core::io::Result<PipeReader> PipeReader::try_clone() const {
  os::fd::OwnedFd copy = VESK_TRY(as_fd().try_clone_to_owned());
  return Ok(PipeReader(::std::move(copy)));
}

core::io::Result<PipeWriter> PipeWriter::try_clone() const {
  os::fd::OwnedFd copy = VESK_TRY(as_fd().try_clone_to_owned());
  return Ok(PipeWriter(::std::move(copy)));
}

core::io::Result<Pipe> pipe() {
  sys::pipe::Pipe ends = VESK_TRY(sys::pipe::pipe());
  return Ok(Pipe{PipeReader(::std::move(ends.read).into_inner()), PipeWriter(::std::move(ends.write).into_inner())});
}

} // namespace vesk::std::io

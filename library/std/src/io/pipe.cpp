/*
 * Creates a pipe's two ends, duplicates them and describes them to the stream copy, which can then
 * choose splice.
 */
#include "std/src/io/pipe.h"

#include "std/src/sys/io/copy_endpoints.h"
#include "std/src/sys/pipe/pipe.h"

namespace vesk::std::io {

core::io::Result<PipeReader> PipeReader::try_clone() const {
  // The duplicate refers to the same pipe, so a reader sees the end only once every clone of the
  // writer is closed too.
  os::fd::OwnedFd copy = VESK_TRY(as_fd().try_clone_to_owned());
  return Ok(PipeReader(::std::move(copy)));
}

core::io::Result<PipeWriter> PipeWriter::try_clone() const {
  os::fd::OwnedFd copy = VESK_TRY(as_fd().try_clone_to_owned());
  return Ok(PipeWriter(::std::move(copy)));
}

core::io::Result<Pipe> pipe() {
  sys::pipe::Pipe ends = VESK_TRY(sys::pipe::pipe());
  // Each descriptor is moved out of `ends`, so ownership passes on without a duplicate.
  return Ok(Pipe{PipeReader(::std::move(ends.read).into_inner()), PipeWriter(::std::move(ends.write).into_inner())});
}

// A pipe end knows what it is: no system call.
sys::io::kernel_copy::CopyEndpoints PipeReader::properties() const {
  // The descriptor is lent as a plain number, usable only while this end stays open.
  return sys::io::kernel_copy::CopyEndpoints{sys::io::kernel_copy::StreamKindInfo::Pipe(), as_raw_fd()};
}
sys::io::kernel_copy::CopyEndpoints PipeWriter::properties() const {
  return sys::io::kernel_copy::CopyEndpoints{sys::io::kernel_copy::StreamKindInfo::Pipe(), as_raw_fd()};
}

} // namespace vesk::std::io

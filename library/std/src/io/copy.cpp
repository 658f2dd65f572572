#include "std/src/io/copy.h"

#include "std/src/sys/io/kernel_copy.h"

#include <limits>

namespace vesk::std::io::detail {

namespace {

constexpr usize COPY_BUFFER = 8192;
// The whole stream.
constexpr u64 NO_LIMIT = ::std::numeric_limits<u64>::max();

// What a kernel method did for the copy: finished it (with the final
// total), failed it, or handed it on.
struct Step {
  enum class Kind : u8 { Done, Failed, Continue } kind;
  Option<core::io::Error> error;
};

Step account(kernel_copy::KernelCopyOutcome outcome, u64& total) {
  total += outcome.written();
  switch (outcome.kind()) {
  case kernel_copy::KernelCopyOutcome::Kind::Ended: return Step{Step::Kind::Done, None};
  case kernel_copy::KernelCopyOutcome::Kind::Error: return Step{Step::Kind::Failed, ::std::move(outcome).take_error()};
  case kernel_copy::KernelCopyOutcome::Kind::Fallback: break;
  }
  return Step{Step::Kind::Continue, None};
}

} // namespace

core::io::Result<u64> buffered_copy(alloc::io::Read& reader, core::io::Write& writer) {
  u8 buffer[COPY_BUFFER];
  u64 total = 0;
  while (true) {
    core::io::Result<usize> n = reader.read(SliceMut<u8>(buffer, COPY_BUFFER));
    if (n.is_err()) {
      if (n.error().is_interrupted()) continue;
      return Err(n.release_error());
    }
    if (n.value() == 0) return Ok(total);
    VESK_TRY(writer.write_all(Slice<u8>(buffer, n.value())));
    total += n.value();
  }
}

core::io::Result<u64> kernel_copy_then_buffered(alloc::io::Read& reader, core::io::Write& writer,
                                                const kernel_copy::CopyEndpoints& read_end,
                                                const kernel_copy::CopyEndpoints& write_end, u64 total) {
  if (read_end.fd.is_none() || write_end.fd.is_none()) return Ok(total + VESK_TRY(buffered_copy(reader, writer)));
  const int in = *read_end.fd;
  const int out = *write_end.fd;
  const kernel_copy::StreamKindInfo& from = read_end.kind;
  const kernel_copy::StreamKindInfo& to = write_end.kind;

  if (from.is_regular_file() && to.is_regular_file()) {
    // A source whose size reads 0 (as files of /proc) gets Fallback(0)
    // here, and sendfile or the loop then copy its real contents.
    Step step = account(kernel_copy::copy_regular_files(in, out, NO_LIMIT), total);
    if (step.kind == Step::Kind::Done) return Ok(total);
    if (step.kind == Step::Kind::Failed) return Err(::std::move(*step.error));
  }
  // sendfile reads only from what it can map like a file; splice needs a
  // pipe at one end. Character devices and sockets to sockets take the
  // loop, and so does an end of unknown kind: its descriptor may be closed,
  // as a standard stream's can be, and only the stream's own writes and
  // reads know to treat that as a sink or an empty source.
  const bool known = from.kind() != kernel_copy::StreamKindInfo::Kind::NoMetadata &&
                     to.kind() != kernel_copy::StreamKindInfo::Kind::NoMetadata;
  Option<kernel_copy::SpliceMode> mode;
  if (from.is_regular_file() && (to.is_regular_file() || to.is_pipe() || to.is_socket()))
    mode = kernel_copy::SpliceMode::Sendfile;
  else if (known && (from.is_pipe() || to.is_pipe()))
    mode = kernel_copy::SpliceMode::Splice;
  if (mode.is_some()) {
    Step step = account(kernel_copy::sendfile_splice(*mode, in, out, NO_LIMIT - total), total);
    if (step.kind == Step::Kind::Done) return Ok(total);
    if (step.kind == Step::Kind::Failed) return Err(::std::move(*step.error));
  }
  return Ok(total + VESK_TRY(buffered_copy(reader, writer)));
}

} // namespace vesk::std::io::detail

#include "std/src/fs/copy.h"

#include "std/src/fs/file.h"
#include "std/src/io/copy.h"
#include "std/src/sys/fs/constants.h"
#include "std/src/sys/io/kernel_copy.h"

#include <limits>

namespace vesk::std::fs {

namespace {

namespace kernel_copy = sys::io::kernel_copy;

inline constexpr core::io::StaticErrorMessage SAME_FILE{"the source and destination are the same file",
                                                        core::io::ErrorKind::InvalidInput};
constexpr u64 NO_LIMIT = ::std::numeric_limits<u64>::max();

} // namespace

core::io::Result<u64> copy(path::Path from, path::Path to) {
  // O_NONBLOCK: a FIFO without a writer would block the open for ever,
  // before it could be refused; a regular file ignores the flag.
  File reader = VESK_TRY(OpenOptions().read(true).custom_flags(sys::fs::OPEN_NONBLOCKING).open(from));
  const Metadata source = VESK_TRY(reader.metadata());
  if (!source.is_file()) return Err(core::io::Error::from_static_message(core::io::NOT_A_REGULAR_FILE));

  // Opened without truncation, so that a destination that is the source
  // itself is found before anything is lost.
  File writer = VESK_TRY(OpenOptions().write(true).create(true).mode(source.mode()).open(to));
  const Metadata destination = VESK_TRY(writer.metadata());
  if (destination.dev() == source.dev() && destination.ino() == source.ino())
    return Err(core::io::Error::from_static_message(SAME_FILE));
  const FileType kind = destination.file_type();
  if (kind.is_file()) {
    VESK_TRY(writer.set_len(0));
    // An existing file keeps no stale permissions.
    VESK_TRY(writer.set_permissions(source.permissions()));
  }

  u64 total = 0;
  if (kind.is_file() && source.len() != 0) {
    kernel_copy::KernelCopyOutcome outcome =
        kernel_copy::copy_regular_files(reader.as_raw_fd(), writer.as_raw_fd(), NO_LIMIT);
    switch (outcome.kind()) {
    case kernel_copy::KernelCopyOutcome::Kind::Ended: return Ok(outcome.written());
    case kernel_copy::KernelCopyOutcome::Kind::Error: return Err(::std::move(outcome).take_error());
    case kernel_copy::KernelCopyOutcome::Kind::Fallback: total = outcome.written(); break;
    }
  }
  if (source.len() != 0 && !kind.is_fifo() && !kind.is_socket()) {
    kernel_copy::KernelCopyOutcome outcome = kernel_copy::sendfile_splice(
        kernel_copy::SpliceMode::Sendfile, reader.as_raw_fd(), writer.as_raw_fd(), NO_LIMIT - total);
    switch (outcome.kind()) {
    case kernel_copy::KernelCopyOutcome::Kind::Ended: return Ok(total + outcome.written());
    case kernel_copy::KernelCopyOutcome::Kind::Error: return Err(::std::move(outcome).take_error());
    case kernel_copy::KernelCopyOutcome::Kind::Fallback: total += outcome.written(); break;
    }
  }
  return Ok(total + VESK_TRY(io::detail::buffered_copy(reader, writer)));
}

} // namespace vesk::std::fs

// Copying between two descriptors inside the kernel: copy_file_range
// between files, sendfile from a file to almost anything, splice through
// pipes. The whole-file copy (fs::copy) and the stream copy (io::copy)
// drive these; where none applies they copy through a buffer.
//
// Each primitive reports how it ended, with the bytes it moved:
// - Ended(n): the input ended, or the length limit was reached;
// - Error(e, n): a real I/O error, after n bytes. The caller reports it
//   (an error that comes after some bytes were written is reported with
//   that count, never taken for a missing call);
// - Fallback(n): this call cannot be used (any more) for this pair; the
//   caller goes on with its next method from where this one stopped. Both
//   file offsets have advanced by n.
//
// The kernel is asked about each call once per process. HAS_COPY_FILE_RANGE
// is NOT_PROBED, UNAVAILABLE or AVAILABLE; HAS_SENDFILE and HAS_SPLICE start
// true and are cleared when the kernel (or a system-call filter) refuses
// the call with ENOSYS or EPERM. They only ever leave their first state,
// and racing probes store the same answer, so relaxed accesses suffice.
// Tests reset them to replay a first use.
//
// The calls go through the file system seam (sys/fs/syscalls.h), so tests
// can play a kernel that refuses them. Nothing here allocates.
//
// The other caller is the general stream copy (io/copy.h), which picks a
// primitive from what each stream says of itself (sys/io/copy_endpoints.h)
// and empties both streams' buffers before the kernel acts.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

#include <utility>

namespace vesk::std::sys::io::kernel_copy {

// How one primitive ended, and the bytes it moved.
class [[gnu::visibility("default")]] KernelCopyOutcome {
public:
  enum class Kind : u8 { Ended, Error, Fallback };
  static KernelCopyOutcome Ended(u64 written) { return KernelCopyOutcome(Kind::Ended, written, None); }
  static KernelCopyOutcome Error(core::io::Error error, u64 written) {
    return KernelCopyOutcome(Kind::Error, written, ::std::move(error));
  }
  static KernelCopyOutcome Fallback(u64 written) { return KernelCopyOutcome(Kind::Fallback, written, None); }

  Kind kind() const { return kind_; }
  u64 written() const { return written_; }
  // The error of the Error form.
  const Option<core::io::Error>& error() const { return error_; }
  core::io::Error take_error()&& { return ::std::move(*error_); }

private:
  KernelCopyOutcome(Kind kind, u64 written, Option<core::io::Error> error)
      : written_(written), error_(::std::move(error)), kind_(kind) {}
  u64 written_;
  Option<core::io::Error> error_;
  Kind kind_;
};

inline constexpr u8 NOT_PROBED = 0;
inline constexpr u8 UNAVAILABLE = 1;
inline constexpr u8 AVAILABLE = 2;

[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<u8> HAS_COPY_FILE_RANGE;
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> HAS_SENDFILE;
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> HAS_SPLICE;

// The largest request of one copy_file_range: 1 GiB keeps a large file
// offset from overflowing while huge files still take few calls.
inline constexpr usize COPY_FILE_RANGE_CHUNK = 0x40000000;
// The most one sendfile or splice moves per call.
inline constexpr usize SENDFILE_CHUNK = 0x7FFFF000;

// copy_file_range from `reader`'s offset to `writer`'s, at most `max_len`
// bytes. Fallback(0) when the call is unavailable, when it reports 0 before
// anything was copied (as for files of /proc whose size reads 0), and for
// ENOSYS, EXDEV, EINVAL, EPERM, EOPNOTSUPP or EBADF before anything was
// copied (old kernels, different file systems, filters, pipes and devices,
// a writer that appends); ENOSYS, EOPNOTSUPP and EPERM first probe whether
// the call exists at all. Fallback(n) for EOVERFLOW. Every other error,
// and those after some bytes, is Error(e, n).
[[gnu::visibility("default")]] KernelCopyOutcome copy_regular_files(int reader, int writer, u64 max_len);

enum class SpliceMode : u8 { Sendfile, Splice };

// sendfile64 (or splice) from `reader` to `writer`, at most `len` bytes,
// in chunks of SENDFILE_CHUNK. Ended at the end of the input. ENOSYS and
// EPERM clear the mode's flag for the process; they and EINVAL (this pair
// does not support the call) are Fallback(0) before anything was written;
// EOVERFLOW in Sendfile mode is Fallback(n); every other error, and those
// after some bytes, is Error(e, n).
[[gnu::visibility("default")]] KernelCopyOutcome sendfile_splice(SpliceMode mode, int reader, int writer, u64 len);

} // namespace vesk::std::sys::io::kernel_copy

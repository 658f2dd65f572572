#include "std/src/sys/io/kernel_copy.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/fs/syscalls.h"

#include <errno.h>

namespace vesk::std::sys::io::kernel_copy {

using core::sync::atomic::Ordering;

constinit core::sync::atomic::Atomic<u8> HAS_COPY_FILE_RANGE{NOT_PROBED};
constinit core::sync::atomic::Atomic<bool> HAS_SENDFILE{true};
constinit core::sync::atomic::Atomic<bool> HAS_SPLICE{true};

namespace {

i32 os_code(const core::io::Error& error) { return error.raw_os_error().unwrap_or(0); }

// Whether copy_file_range exists: with two invalid descriptors it can only
// fail, with EBADF where the call exists. ENOSYS, or EPERM from a filter,
// means it does not.
u8 probe_copy_file_range_support() {
  const core::io::Result<isize> probe = sys::fs::copy_file_range(-1, -1, 1);
  if (probe.is_ok())
    core::panicking::panic("unexpected copy_file_range probe success", core::panic::Location::caller());
  return os_code(probe.error()) == EBADF ? AVAILABLE : UNAVAILABLE;
}

u64 min_u64(u64 a, u64 b) { return a < b ? a : b; }

} // namespace

KernelCopyOutcome copy_regular_files(int reader, int writer, u64 max_len) {
  const u8 state = HAS_COPY_FILE_RANGE.load(Ordering::Relaxed);
  if (state == UNAVAILABLE) return KernelCopyOutcome::Fallback(0);
  bool probed = state == AVAILABLE;
  u64 written = 0;
  while (written < max_len) {
    const usize chunk = static_cast<usize>(min_u64(max_len - written, COPY_FILE_RANGE_CHUNK));
    core::io::Result<isize> copied = sys::fs::copy_file_range(reader, writer, chunk);
    if (copied.is_ok()) {
      if (!probed) {
        HAS_COPY_FILE_RANGE.store(AVAILABLE, Ordering::Relaxed);
        probed = true;
      }
      // Some kernels answer 0 instead of an error for files of /proc and
      // of overlay file systems: before anything was copied that means
      // "use another way", and the caller's read loop copies them right.
      if (copied.value() == 0) return written == 0 ? KernelCopyOutcome::Fallback(0) : KernelCopyOutcome::Ended(written);
      written += static_cast<u64>(copied.value());
      continue;
    }
    const i32 code = os_code(copied.error());
    if (code == EOVERFLOW) return KernelCopyOutcome::Fallback(written);
    const bool unusable_for_pair =
        code == ENOSYS || code == EXDEV || code == EINVAL || code == EPERM || code == EOPNOTSUPP || code == EBADF;
    if (unusable_for_pair && written == 0) {
      if (!probed) {
        // EXDEV, EINVAL and EBADF come from a call that exists; the others
        // may mean the kernel or a filter has none.
        const bool may_be_missing = code == ENOSYS || code == EOPNOTSUPP || code == EPERM;
        HAS_COPY_FILE_RANGE.store(may_be_missing ? probe_copy_file_range_support() : AVAILABLE, Ordering::Relaxed);
      }
      return KernelCopyOutcome::Fallback(0);
    }
    return KernelCopyOutcome::Error(copied.release_error(), written);
  }
  return KernelCopyOutcome::Ended(written);
}

KernelCopyOutcome sendfile_splice(SpliceMode mode, int reader, int writer, u64 len) {
  core::sync::atomic::Atomic<bool>& available = mode == SpliceMode::Sendfile ? HAS_SENDFILE : HAS_SPLICE;
  if (!available.load(Ordering::Relaxed)) return KernelCopyOutcome::Fallback(0);
  u64 written = 0;
  while (written < len) {
    const usize chunk = static_cast<usize>(min_u64(len - written, SENDFILE_CHUNK));
    core::io::Result<isize> moved = mode == SpliceMode::Sendfile ? sys::fs::sendfile64(writer, reader, chunk)
                                                                 : sys::fs::splice(reader, writer, chunk);
    if (moved.is_ok()) {
      if (moved.value() == 0) break;
      written += static_cast<u64>(moved.value());
      continue;
    }
    const i32 code = os_code(moved.error());
    if (code == ENOSYS || code == EPERM || code == EINVAL) {
      // A refusal after bytes moved is not a missing call: the caller
      // gets the error with the count, and the call stays in use.
      if (written != 0) return KernelCopyOutcome::Error(moved.release_error(), written);
      if (code != EINVAL) available.store(false, Ordering::Relaxed);
      return KernelCopyOutcome::Fallback(0);
    }
    if (code == EOVERFLOW && mode == SpliceMode::Sendfile) return KernelCopyOutcome::Fallback(written);
    return KernelCopyOutcome::Error(moved.release_error(), written);
  }
  return KernelCopyOutcome::Ended(written);
}

} // namespace vesk::std::sys::io::kernel_copy

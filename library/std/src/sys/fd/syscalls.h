// The descriptor system calls, and the seam where tests inject faults.
//
// Every descriptor call of the library (read, write, pread64, pwrite64,
// readv, writev, preadv64, pwritev64, close, fcntl, ioctl, pipe2, dup2,
// open64) goes through the table of raw functions that `SYSCALLS` points
// at. By default that is `GLIBC_SYSCALLS`, glibc's own functions. A test
// installs a table of its own with `replace_syscalls` to script faults
// (EINTR, EAGAIN, ENOSPC, short counts, end of file) without a dedicated
// build; the replacement is process-wide and takes effect for the next
// call of any thread. A fake reports a failure the C way: it sets errno
// and returns -1.
//
// The wrappers below each make exactly one call through the table and turn
// -1 into the OS code error of errno (through sys/pal/unix/cvt.h); none of
// them retries on EINTR. Retrying is the caller's decision, per operation:
// the descriptor operations of sys/fd/fd.h do not retry, the retry loops
// of the Read/Write machinery do. Nothing here allocates, and nothing
// owns a descriptor (std/src/os/fd/owned.h does that).
//
// Caveat: the raw `fcntl` and `ioctl` are variadic in C; the table fixes
// the one argument form the library uses (an int for fcntl, a pointer to
// int for ioctl).
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/sync/atomic.h"
#include "std/src/sys/pal/unix/cvt.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace vesk::std::sys::fd {

// The raw calls, with glibc's signatures (fcntl and ioctl narrowed as the
// header comment says).
struct Syscalls {
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  ssize_t (*pread64)(int fd, void* buf, size_t count, off64_t offset);
  ssize_t (*pwrite64)(int fd, const void* buf, size_t count, off64_t offset);
  ssize_t (*readv)(int fd, const struct iovec* iov, int iovcnt);
  ssize_t (*writev)(int fd, const struct iovec* iov, int iovcnt);
  ssize_t (*preadv64)(int fd, const struct iovec* iov, int iovcnt, off64_t offset);
  ssize_t (*pwritev64)(int fd, const struct iovec* iov, int iovcnt, off64_t offset);
  int (*close)(int fd);
  int (*fcntl)(int fd, int command, int argument);
  int (*ioctl)(int fd, unsigned long request, int* argument);
  int (*pipe2)(int fds[2], int flags);
  int (*dup2)(int old_fd, int new_fd);
  int (*open64)(const char* path, int flags, mode_t mode);
};

// glibc's functions.
[[gnu::visibility("default")]] extern const Syscalls GLIBC_SYSCALLS;

// The table in use; never null.
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<const Syscalls*> SYSCALLS;

inline const Syscalls& syscalls() { return *SYSCALLS.load(core::sync::atomic::Ordering::Relaxed); }

// Installs `table` (null means GLIBC_SYSCALLS) and returns the table it
// replaces, so that a test can put it back. `table` must outlive its use.
inline const Syscalls* replace_syscalls(const Syscalls* table) {
  return SYSCALLS.swap(table != nullptr ? table : &GLIBC_SYSCALLS, core::sync::atomic::Ordering::AcqRel);
}

// The wrappers: the call's result, or the OS error of errno when it
// returned -1. One call each, never retried.
inline core::io::Result<isize> read(int fd, void* buf, usize count) {
  return pal::cvt<isize>(syscalls().read(fd, buf, count));
}
inline core::io::Result<isize> write(int fd, const void* buf, usize count) {
  return pal::cvt<isize>(syscalls().write(fd, buf, count));
}
inline core::io::Result<isize> pread64(int fd, void* buf, usize count, i64 offset) {
  return pal::cvt<isize>(syscalls().pread64(fd, buf, count, offset));
}
inline core::io::Result<isize> pwrite64(int fd, const void* buf, usize count, i64 offset) {
  return pal::cvt<isize>(syscalls().pwrite64(fd, buf, count, offset));
}
inline core::io::Result<isize> readv(int fd, const struct iovec* iov, int iovcnt) {
  return pal::cvt<isize>(syscalls().readv(fd, iov, iovcnt));
}
inline core::io::Result<isize> writev(int fd, const struct iovec* iov, int iovcnt) {
  return pal::cvt<isize>(syscalls().writev(fd, iov, iovcnt));
}
inline core::io::Result<isize> preadv64(int fd, const struct iovec* iov, int iovcnt, i64 offset) {
  return pal::cvt<isize>(syscalls().preadv64(fd, iov, iovcnt, offset));
}
inline core::io::Result<isize> pwritev64(int fd, const struct iovec* iov, int iovcnt, i64 offset) {
  return pal::cvt<isize>(syscalls().pwritev64(fd, iov, iovcnt, offset));
}
inline core::io::Result<int> fcntl(int fd, int command, int argument) {
  return pal::cvt<int>(syscalls().fcntl(fd, command, argument));
}

// A close-on-exec copy of `fd` numbered `lowest` or more
// (fcntl(F_DUPFD_CLOEXEC)).
inline core::io::Result<int> duplicate_cloexec(int fd, int lowest) { return fcntl(fd, F_DUPFD_CLOEXEC, lowest); }
inline core::io::Result<int> ioctl(int fd, unsigned long request, int* argument) {
  return pal::cvt<int>(syscalls().ioctl(fd, request, argument));
}
// On success both descriptors are in `fds`; on failure `fds` is untouched
// by this wrapper and must not be read.
inline core::io::Result<int> pipe2(int fds[2], int flags) { return pal::cvt<int>(syscalls().pipe2(fds, flags)); }
inline core::io::Result<int> dup2(int old_fd, int new_fd) { return pal::cvt<int>(syscalls().dup2(old_fd, new_fd)); }
inline core::io::Result<int> open64(const char* path, int flags, mode_t mode) {
  return pal::cvt<int>(syscalls().open64(path, flags, mode));
}
// close, whose result the library ignores everywhere: after a failed close
// (even EINTR) Linux has released the descriptor, so neither a retry nor an
// error report would be right.
inline void close(int fd) { (void)syscalls().close(fd); }

} // namespace vesk::std::sys::fd

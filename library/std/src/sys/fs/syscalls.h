// The file system calls, and the seam where tests inject faults.
//
// Every file-level and path-level call of the file code (statx, the stat64
// family, ftruncate64, fsync, fdatasync, fchmod, chmod, fchmodat, flock,
// futimens, utimensat, the ownership calls, chroot, mkfifo, lseek64,
// readlink) goes through the table that `SYSCALLS` points at, which is
// `DEFAULT_SYSCALLS` unless a test installs its own with
// `replace_syscalls`. Opening goes through the descriptor table
// (sys/fd/syscalls.h), whose `open64` it shares with pipes and devices.
//
// `statx` is the kernel's system call itself, made with syscall(2), not
// glibc's wrapper: where the kernel lacks it, glibc's wrapper answers from
// fstatat instead of ENOSYS, and the availability probe of the metadata
// code (sys/fs/file_attr.h) could then never see that the call is missing.
//
// The wrappers make one call each and turn -1 into the OS error of errno
// (sys/pal/unix/cvt.h); none retries. Nothing here allocates.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/sys/pal/unix/cvt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::fs {

struct Syscalls {
  int (*statx)(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer);
  int (*stat64)(const char* path, struct ::stat64* buffer);
  int (*lstat64)(const char* path, struct ::stat64* buffer);
  int (*fstat64)(int fd, struct ::stat64* buffer);
  int (*ftruncate64)(int fd, off64_t length);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*chmod)(const char* path, mode_t mode);
  int (*fchmodat)(int dirfd, const char* path, mode_t mode, int flags);
  int (*flock)(int fd, int operation);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*utimensat)(int dirfd, const char* path, const struct timespec times[2], int flags);
  int (*chown)(const char* path, uid_t owner, gid_t group);
  int (*lchown)(const char* path, uid_t owner, gid_t group);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*chroot)(const char* path);
  int (*mkfifo)(const char* path, mode_t mode);
  off64_t (*lseek64)(int fd, off64_t offset, int whence);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
};

[[gnu::visibility("default")]] extern const Syscalls DEFAULT_SYSCALLS;
[[gnu::visibility("default")]] extern ::vesk::core::sync::atomic::Atomic<const Syscalls*> SYSCALLS;

inline const Syscalls& syscalls() { return *SYSCALLS.load(::vesk::core::sync::atomic::memory_order_relaxed); }

// Installs `table` (null means DEFAULT_SYSCALLS); returns the one it
// replaces. `table` must outlive its use.
inline const Syscalls* replace_syscalls(const Syscalls* table) {
  return SYSCALLS.exchange(table != nullptr ? table : &DEFAULT_SYSCALLS, ::vesk::core::sync::atomic::memory_order_acq_rel);
}

inline core::io::Result<int> statx(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer) {
  return pal::cvt<int>(syscalls().statx(dirfd, path, flags, mask, buffer));
}
inline core::io::Result<int> stat64(const char* path, struct ::stat64* buffer) {
  return pal::cvt<int>(syscalls().stat64(path, buffer));
}
inline core::io::Result<int> lstat64(const char* path, struct ::stat64* buffer) {
  return pal::cvt<int>(syscalls().lstat64(path, buffer));
}
inline core::io::Result<int> fstat64(int fd, struct ::stat64* buffer) {
  return pal::cvt<int>(syscalls().fstat64(fd, buffer));
}
inline core::io::Result<int> ftruncate64(int fd, i64 length) { return pal::cvt<int>(syscalls().ftruncate64(fd, length)); }
inline core::io::Result<int> fsync(int fd) { return pal::cvt<int>(syscalls().fsync(fd)); }
inline core::io::Result<int> fdatasync(int fd) { return pal::cvt<int>(syscalls().fdatasync(fd)); }
inline core::io::Result<int> fchmod(int fd, mode_t mode) { return pal::cvt<int>(syscalls().fchmod(fd, mode)); }
inline core::io::Result<int> chmod(const char* path, mode_t mode) { return pal::cvt<int>(syscalls().chmod(path, mode)); }
inline core::io::Result<int> fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  return pal::cvt<int>(syscalls().fchmodat(dirfd, path, mode, flags));
}
inline core::io::Result<int> flock(int fd, int operation) { return pal::cvt<int>(syscalls().flock(fd, operation)); }
inline core::io::Result<int> futimens(int fd, const struct timespec times[2]) {
  return pal::cvt<int>(syscalls().futimens(fd, times));
}
inline core::io::Result<int> utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
  return pal::cvt<int>(syscalls().utimensat(dirfd, path, times, flags));
}
inline core::io::Result<int> chown(const char* path, uid_t owner, gid_t group) {
  return pal::cvt<int>(syscalls().chown(path, owner, group));
}
inline core::io::Result<int> lchown(const char* path, uid_t owner, gid_t group) {
  return pal::cvt<int>(syscalls().lchown(path, owner, group));
}
inline core::io::Result<int> fchown(int fd, uid_t owner, gid_t group) {
  return pal::cvt<int>(syscalls().fchown(fd, owner, group));
}
inline core::io::Result<int> chroot(const char* path) { return pal::cvt<int>(syscalls().chroot(path)); }
inline core::io::Result<int> mkfifo(const char* path, mode_t mode) { return pal::cvt<int>(syscalls().mkfifo(path, mode)); }
inline core::io::Result<i64> lseek64(int fd, i64 offset, int whence) {
  return pal::cvt<i64>(static_cast<i64>(syscalls().lseek64(fd, offset, whence)));
}
inline core::io::Result<isize> readlink(const char* path, char* buffer, usize size) {
  return pal::cvt<isize>(syscalls().readlink(path, buffer, size));
}

} // namespace vesk::std::sys::fs

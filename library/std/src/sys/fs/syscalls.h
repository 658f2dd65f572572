// The file system calls, and the seam where tests inject faults.
//
// Every file-level and path-level call of the file code (statx, the stat64
// family, ftruncate64, fsync, fdatasync, fchmod, chmod, fchmodat, flock,
// futimens, utimensat, the ownership calls, chroot, mkfifo, lseek64,
// readlink, the kernel copies, the directory streams and the calls that
// create, remove, rename and link names) goes through the table that `SYSCALLS` points at, which is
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

#include <dirent.h>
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
  // The kernel copies (sys/io/kernel_copy.h). copy_file_range is glibc's
  // where this glibc has it (looked up once), else the system call.
  ssize_t (*copy_file_range)(int in_fd, off64_t* in_offset, int out_fd, off64_t* out_offset, size_t length,
                             unsigned int flags);
  ssize_t (*sendfile64)(int out_fd, int in_fd, off64_t* offset, size_t count);
  ssize_t (*splice)(int in_fd, off64_t* in_offset, int out_fd, off64_t* out_offset, size_t length, unsigned int flags);
  // Directories: streams, creation and removal, names relative to an open
  // directory.
  DIR* (*opendir)(const char* path);
  DIR* (*fdopendir)(int fd);
  struct ::dirent64* (*readdir64)(DIR* stream);
  int (*closedir)(DIR* stream);
  int (*dirfd)(DIR* stream);
  int (*fstatat64)(int dirfd, const char* path, struct ::stat64* buffer, int flags);
  int (*mkdir)(const char* path, mode_t mode);
  int (*mkdirat)(int dirfd, const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  int (*unlink)(const char* path);
  int (*unlinkat)(int dirfd, const char* path, int flags);
  int (*openat64)(int dirfd, const char* path, int flags, mode_t mode);
  // Names and links.
  int (*rename)(const char* from, const char* to);
  int (*renameat)(int from_dirfd, const char* from, int to_dirfd, const char* to);
  int (*linkat)(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags);
  int (*symlink)(const char* target, const char* link);
  // glibc's realpath with a null buffer: the result is malloc'd, and freed
  // by `free_realpath`.
  char* (*realpath)(const char* path, char* resolved);
};

[[gnu::visibility("default")]] extern const Syscalls DEFAULT_SYSCALLS;
[[gnu::visibility("default")]] extern ::vesk::core::sync::atomic::Atomic<const Syscalls*> SYSCALLS;

inline const Syscalls& syscalls() { return *SYSCALLS.load(::vesk::core::sync::atomic::memory_order_relaxed); }

// Installs `table` (null means DEFAULT_SYSCALLS); returns the one it
// replaces. `table` must outlive its use.
inline const Syscalls* replace_syscalls(const Syscalls* table) {
  return SYSCALLS.exchange(table != nullptr ? table : &DEFAULT_SYSCALLS,
                           ::vesk::core::sync::atomic::memory_order_acq_rel);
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
inline core::io::Result<int> ftruncate64(int fd, i64 length) {
  return pal::cvt<int>(syscalls().ftruncate64(fd, length));
}
inline core::io::Result<int> fsync(int fd) { return pal::cvt<int>(syscalls().fsync(fd)); }
inline core::io::Result<int> fdatasync(int fd) { return pal::cvt<int>(syscalls().fdatasync(fd)); }
inline core::io::Result<int> fchmod(int fd, mode_t mode) { return pal::cvt<int>(syscalls().fchmod(fd, mode)); }
inline core::io::Result<int> chmod(const char* path, mode_t mode) {
  return pal::cvt<int>(syscalls().chmod(path, mode));
}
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
inline core::io::Result<int> mkfifo(const char* path, mode_t mode) {
  return pal::cvt<int>(syscalls().mkfifo(path, mode));
}
inline core::io::Result<i64> lseek64(int fd, i64 offset, int whence) {
  return pal::cvt<i64>(static_cast<i64>(syscalls().lseek64(fd, offset, whence)));
}
inline core::io::Result<isize> readlink(const char* path, char* buffer, usize size) {
  return pal::cvt<isize>(syscalls().readlink(path, buffer, size));
}
inline core::io::Result<isize> copy_file_range(int in_fd, int out_fd, usize length) {
  return pal::cvt<isize>(syscalls().copy_file_range(in_fd, nullptr, out_fd, nullptr, length, 0));
}
inline core::io::Result<isize> sendfile64(int out_fd, int in_fd, usize count) {
  return pal::cvt<isize>(syscalls().sendfile64(out_fd, in_fd, nullptr, count));
}
inline core::io::Result<isize> splice(int in_fd, int out_fd, usize length) {
  return pal::cvt<isize>(syscalls().splice(in_fd, nullptr, out_fd, nullptr, length, 0));
}
inline core::io::Result<int> dirfd(DIR* stream) { return pal::cvt<int>(syscalls().dirfd(stream)); }
inline core::io::Result<int> fstatat64(int dirfd, const char* path, struct ::stat64* buffer, int flags) {
  return pal::cvt<int>(syscalls().fstatat64(dirfd, path, buffer, flags));
}
inline core::io::Result<int> mkdir(const char* path, mode_t mode) {
  return pal::cvt<int>(syscalls().mkdir(path, mode));
}
inline core::io::Result<int> mkdirat(int dirfd, const char* path, mode_t mode) {
  return pal::cvt<int>(syscalls().mkdirat(dirfd, path, mode));
}
inline core::io::Result<int> rmdir(const char* path) { return pal::cvt<int>(syscalls().rmdir(path)); }
inline core::io::Result<int> unlink(const char* path) { return pal::cvt<int>(syscalls().unlink(path)); }
inline core::io::Result<int> unlinkat(int dirfd, const char* path, int flags) {
  return pal::cvt<int>(syscalls().unlinkat(dirfd, path, flags));
}
inline core::io::Result<int> openat64(int dirfd, const char* path, int flags, mode_t mode) {
  return pal::cvt<int>(syscalls().openat64(dirfd, path, flags, mode));
}
inline core::io::Result<int> rename(const char* from, const char* to) {
  return pal::cvt<int>(syscalls().rename(from, to));
}
inline core::io::Result<int> renameat(int from_dirfd, const char* from, int to_dirfd, const char* to) {
  return pal::cvt<int>(syscalls().renameat(from_dirfd, from, to_dirfd, to));
}
inline core::io::Result<int> linkat(int from_dirfd, const char* from, int to_dirfd, const char* to, int flags) {
  return pal::cvt<int>(syscalls().linkat(from_dirfd, from, to_dirfd, to, flags));
}
inline core::io::Result<int> symlink(const char* target, const char* link) {
  return pal::cvt<int>(syscalls().symlink(target, link));
}
// The resolved name, allocated by glibc (release it with `free_realpath`).
inline core::io::Result<char*> realpath(const char* path) {
  char* resolved = syscalls().realpath(path, nullptr);
  if (resolved == nullptr) return Err(pal::last_os_error());
  return Ok(resolved);
}
// Releases what `realpath` returned.
[[gnu::visibility("default")]] void free_realpath(char* resolved);

} // namespace vesk::std::sys::fs

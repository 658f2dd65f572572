#include "std/src/sys/fs/syscalls.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::std::sys::fs {

namespace {
// The system call itself, with the C convention of the table: -1 and
// errno on failure. Made inline rather than through syscall(3), whose
// variadic entry costs as much as the rest of the user-space work.
int raw_statx(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer) {
  long result;
  register long r10 __asm__("r10") = static_cast<long>(mask);
  register long r8 __asm__("r8") = reinterpret_cast<long>(buffer);
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "0"(static_cast<long>(SYS_statx)), "D"(static_cast<long>(dirfd)), "S"(path),
                     "d"(static_cast<long>(flags)), "r"(r10), "r"(r8)
                   : "rcx", "r11", "memory");
  if (result < 0 && result > -4096) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return static_cast<int>(result);
}
using CopyFileRangeFn = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int);

// glibc's copy_file_range where this glibc has it (looked up once, so that
// an older glibc is no load-time dependency), else the system call.
ssize_t copy_file_range_or_syscall(int in_fd, off64_t* in_offset, int out_fd, off64_t* out_offset, size_t length,
                                   unsigned int flags) {
  using ::vesk::core::sync::atomic::Atomic;
  using ::vesk::core::sync::atomic::Ordering;
  static constinit Atomic<void*> GLIBC_COPY_FILE_RANGE{nullptr};
  static constinit Atomic<bool> LOOKED_UP{false};
  if (!LOOKED_UP.load(Ordering::Acquire)) [[unlikely]] {
    GLIBC_COPY_FILE_RANGE.store(::dlsym(RTLD_DEFAULT, "copy_file_range"), Ordering::Relaxed);
    LOOKED_UP.store(true, Ordering::Release);
  }
  if (void* function = GLIBC_COPY_FILE_RANGE.load(Ordering::Relaxed))
    return reinterpret_cast<CopyFileRangeFn>(function)(in_fd, in_offset, out_fd, out_offset, length, flags);
  return ::syscall(SYS_copy_file_range, in_fd, in_offset, out_fd, out_offset, length, flags);
}

// openat64 is variadic; the table holds the fixed-argument form.
int openat64_fixed(int dirfd, const char* path, int flags, mode_t mode) { return ::openat64(dirfd, path, flags, mode); }

} // namespace

void free_realpath(char* resolved) { ::free(resolved); }

const Syscalls DEFAULT_SYSCALLS{
    .statx = &raw_statx,
    .stat64 = &::stat64,
    .lstat64 = &::lstat64,
    .fstat64 = &::fstat64,
    .ftruncate64 = &::ftruncate64,
    .fsync = &::fsync,
    .fdatasync = &::fdatasync,
    .fchmod = &::fchmod,
    .chmod = &::chmod,
    .fchmodat = &::fchmodat,
    .flock = &::flock,
    .futimens = &::futimens,
    .utimensat = &::utimensat,
    .chown = &::chown,
    .lchown = &::lchown,
    .fchown = &::fchown,
    .chroot = &::chroot,
    .mkfifo = &::mkfifo,
    .lseek64 = &::lseek64,
    .readlink = &::readlink,
    .copy_file_range = &copy_file_range_or_syscall,
    .sendfile64 = &::sendfile64,
    .splice = &::splice,
    .opendir = &::opendir,
    .fdopendir = &::fdopendir,
    .readdir64 = &::readdir64,
    .closedir = &::closedir,
    .dirfd = &::dirfd,
    .fstatat64 = &::fstatat64,
    .mkdir = &::mkdir,
    .mkdirat = &::mkdirat,
    .rmdir = &::rmdir,
    .unlink = &::unlink,
    .unlinkat = &::unlinkat,
    .openat64 = &openat64_fixed,
    .rename = &::rename,
    .renameat = &::renameat,
    .linkat = &::linkat,
    .symlink = &::symlink,
    .realpath = &::realpath,
};

constinit ::vesk::core::sync::atomic::Atomic<const Syscalls*> SYSCALLS{&DEFAULT_SYSCALLS};

} // namespace vesk::std::sys::fs

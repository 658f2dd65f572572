#include "std/src/sys/fs/syscalls.h"

#include <errno.h>
#include <sys/file.h>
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
} // namespace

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
};

constinit ::vesk::core::sync::atomic::Atomic<const Syscalls*> SYSCALLS{&DEFAULT_SYSCALLS};

} // namespace vesk::std::sys::fs

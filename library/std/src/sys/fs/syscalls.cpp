#include "std/src/sys/fs/syscalls.h"

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::std::sys::fs {

namespace {
int raw_statx(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer) {
  return static_cast<int>(::syscall(SYS_statx, dirfd, path, flags, mask, buffer));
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

constinit ::std::atomic<const Syscalls*> SYSCALLS{&DEFAULT_SYSCALLS};

} // namespace vesk::std::sys::fs

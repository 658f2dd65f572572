/*
 * Defines the default table of glibc functions and the pointer through which the wrappers in the
 * header reach it.
 */
#include "std/src/sys/fd/syscalls.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vesk::std::sys::fd {

namespace {
// fcntl, ioctl and open64 are variadic; the table holds fixed-argument
// forms of them.
int glibc_fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int glibc_ioctl(int fd, unsigned long request, int* argument) { return ::ioctl(fd, request, argument); }
// `mode` is passed on each call, but open64 uses it just when the flags can create a file.
int glibc_open64(const char* path, int flags, mode_t mode) { return ::open64(path, flags, mode); }
} // namespace

const Syscalls GLIBC_SYSCALLS{
    .read = &::read,
    .write = &::write,
    .pread64 = &::pread64,
    .pwrite64 = &::pwrite64,
    .readv = &::readv,
    .writev = &::writev,
    .preadv64 = &::preadv64,
    .pwritev64 = &::pwritev64,
    .close = &::close,
    .fcntl = &glibc_fcntl,
    .ioctl = &glibc_ioctl,
    .pipe2 = &::pipe2,
    .dup2 = &::dup2,
    .open64 = &glibc_open64,
};

// Constant initialisation sets the pointer before constructors run, so static constructors in
// other files can already make calls.
constinit core::sync::atomic::Atomic<const Syscalls*> SYSCALLS{&GLIBC_SYSCALLS};

} // namespace vesk::std::sys::fd

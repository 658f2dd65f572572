// The identities the kernel gives the process and the calling thread:
// `getpid` and `gettid` (the kernel thread id, as the system call returns
// it, so that no glibc version is needed). Neither call can fail.
#pragma once

#include "core/src/primitive/int.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::std::sys::pal {

inline u64 getpid() { return static_cast<u64>(::getpid()); }

inline u64 gettid() { return static_cast<u64>(::syscall(SYS_gettid)); }

} // namespace vesk::std::sys::pal

// The kernel's ids of the calling thread and of the process: glibc's
// gettid when the running glibc has it (looked up once, at run time), else
// the raw system call; getpid. Neither fails or allocates.
#pragma once

#include "core/src/primitive/int.h"

#include <unistd.h>

namespace vesk::std::sys::thread {

[[gnu::visibility("default")]] u64 gettid();

inline u64 getpid() { return static_cast<u64>(::getpid()); }

} // namespace vesk::std::sys::thread

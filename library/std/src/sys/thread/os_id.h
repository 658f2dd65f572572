// The kernel's id of the calling thread: glibc's gettid when the running
// glibc has it (looked up once, at run time), else the raw system call.
// Never fails; allocates nothing.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::std::sys::thread {

[[gnu::visibility("default")]] u64 gettid();

} // namespace vesk::std::sys::thread

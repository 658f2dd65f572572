// The operating system's side of available_parallelism: the affinity mask
// and the online processor count.
//
// `available_parallelism_with(quota)`: the number of CPUs in the calling
// thread's affinity mask (sched_getaffinity over 1024 CPUs), or when that
// yields nothing, the online processor count (sysconf), each lowered to
// `quota`, which is at least 1. Errors: the OS error of a failed sysconf,
// or "the number of hardware threads is not known for the target platform"
// (NotFound) when it reports 0.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/primitive/int.h"

namespace vesk::std::sys::thread {

[[gnu::visibility("default")]] core::io::Result<usize> available_parallelism_with(usize quota);

} // namespace vesk::std::sys::thread

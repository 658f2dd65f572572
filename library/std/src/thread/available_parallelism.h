// available_parallelism: how many threads can usefully run at once.
//
// The answer is the number of CPUs the calling thread may run on (its
// affinity mask), lowered to the process's control-group CPU quota
// (version 2 "cpu.max" or version 1 "cpu.cfs_quota_us" over
// "cpu.cfs_period_us", the tightest along the group's path; a quota below
// one CPU counts as one). Without an affinity answer it is the online
// processor count, with the same quota. Always at least 1.
//
// Errors: only when neither the affinity mask nor the processor count is
// known: the OS error of sysconf, or "the number of hardware threads is not
// known for the target platform" (NotFound). Unreadable or malformed
// cgroup files never cause an error: they impose no quota. Recomputed on
// every call (a program may be moved between groups); it reads a few small
// files and allocates a little.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/primitive/int.h"

namespace vesk::std::thread {

[[gnu::visibility("default")]] core::io::Result<usize> available_parallelism();

} // namespace vesk::std::thread

/*
 * Caps the CPU count at the control-group quota; the callee raises a quota of 0 to 1.
 */
#include "std/src/thread/available_parallelism.h"

#include "std/src/sys/thread/cgroups.h"
#include "std/src/sys/thread/parallelism.h"

namespace vesk::std::thread {

core::io::Result<usize> available_parallelism() {
  return sys::thread::available_parallelism_with(sys::thread::cgroups::quota());
}

} // namespace vesk::std::thread

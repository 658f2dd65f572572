#include "std/src/sys/thread/parallelism.h"

#include "std/src/sys/pal/unix/cvt.h"

#include <sched.h>
#include <unistd.h>

namespace vesk::std::sys::thread {

namespace {

constexpr core::io::StaticErrorMessage UNKNOWN_THREAD_COUNT{
    "the number of hardware threads is not known for the target platform", core::io::ErrorKind::NotFound};

} // namespace

core::io::Result<usize> available_parallelism_with(usize quota) {
  if (quota == 0) quota = 1;
  // 128 bytes: room for 1024 CPUs, the size glibc's own mask type has.
  cpu_set_t mask;
  static_assert(sizeof mask == 128);
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    // Some old kernels report an empty mask: then the processor count.
    if (count > 0) return Ok(static_cast<usize>(count) < quota ? static_cast<usize>(count) : quota);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online == -1) return Err(pal::last_os_error());
  if (online == 0) return Err(core::io::Error::from_static_message(UNKNOWN_THREAD_COUNT));
  return Ok(static_cast<usize>(online) < quota ? static_cast<usize>(online) : quota);
}

} // namespace vesk::std::sys::thread

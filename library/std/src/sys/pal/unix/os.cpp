/*
 * Reads the working directory by retrying getcwd(3) with a growing buffer until the path fits or
 * an error other than ERANGE is returned.
 */
#include "std/src/sys/pal/unix/os.h"

#include "alloc/src/vec/vec.h"
#include "std/src/sys/pal/unix/cvt.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace vesk::std::sys::pal::os {

core::io::Result<std::path::PathBuf> getcwd() {
  alloc::vec::Vec<u8> buffer = alloc::vec::Vec<u8>::with_capacity(512);
  while (true) {
    char* const data = reinterpret_cast<char*>(buffer.as_mut_ptr());
    if (::getcwd(data, buffer.capacity()) != nullptr) {
      // The C call leaves the vector's length at 0, so it is set here, without the terminating
      // NUL: "/tmp" gives 4.
      buffer.set_len(::strlen(data));
      buffer.shrink_to_fit();
      return Ok(std::path::PathBuf(alloc::ffi::OsString::from_vec(::std::move(buffer))));
    }
    core::io::Error error = last_os_error();
    if (error.raw_os_error() != Some(ERANGE)) return Err(::std::move(error));
    // The buffer was too small; the kernel says no more than that.
    buffer.reserve(buffer.capacity() + 1);
  }
}

} // namespace vesk::std::sys::pal::os

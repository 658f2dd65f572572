/*
 * Describes a bare descriptor for a stream copy with one fstat call, without passing on a failure.
 */
#include "std/src/sys/io/copy_endpoints.h"

#include "std/src/sys/fs/file_attr.h"

namespace vesk::std::sys::io::kernel_copy {

CopyEndpoints fd_properties(int fd) {
  core::io::Result<sys::fs::FileAttr> attr = sys::fs::fstat(fd);
  // The error is dropped here; is_regular_file, is_pipe and is_socket then all answer false.
  if (attr.is_err()) return CopyEndpoints{StreamKindInfo::NoMetadata(), fd};
  return CopyEndpoints{StreamKindInfo::Metadata(::vesk::std::fs::Metadata(attr.value())), fd};
}

} // namespace vesk::std::sys::io::kernel_copy

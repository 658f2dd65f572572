/*
 * Walks a directory through glibc's DIR streams and yields its entries one at a time. open and
 * from_fd wrap a stream in a DirStream, next reads records from it, and the destructor closes it
 * together with its descriptor.
 */
#include "std/src/sys/fs/dir_stream.h"

#include "std/src/sys/fs/syscalls.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>

namespace vesk::std::sys::fs {

Option<u32> file_type_of_d_type(u8 d_type) {
  switch (d_type) {
  case DT_FIFO: return u32{S_IFIFO};
  case DT_CHR: return u32{S_IFCHR};
  case DT_DIR: return u32{S_IFDIR};
  case DT_BLK: return u32{S_IFBLK};
  case DT_REG: return u32{S_IFREG};
  case DT_LNK: return u32{S_IFLNK};
  case DT_SOCK: return u32{S_IFSOCK};
  // DT_UNKNOWN, which some file systems report, ends here; the type must then come from a stat
  // call.
  default: return None;
  }
}

core::io::Result<DirStream> DirStream::open(core::ffi::CStr path) {
  DIR* stream = syscalls().opendir(path.as_ptr());
  if (stream == nullptr) return Err(pal::last_os_error());
  return Ok(DirStream(stream));
}

core::io::Result<DirStream> DirStream::from_fd(os::fd::OwnedFd fd) {
  // `fd` keeps ownership until fdopendir has succeeded; releasing it afterwards leaves the stream
  // as sole owner and avoids a double close.
  DIR* stream = syscalls().fdopendir(fd.as_raw_fd());
  if (stream == nullptr) return Err(pal::last_os_error()); // `fd` closes it
  (void)::std::move(fd).into_raw_fd();
  return Ok(DirStream(stream));
}

DirStream::~DirStream() {
  if (stream_ != nullptr) (void)syscalls().closedir(stream_);
}

core::io::Result<Option<RawDirEntry>> DirStream::next() {
  while (true) {
    // readdir64 tells the end from a failure only through errno.
    errno = 0;
    const struct ::dirent64* record = syscalls().readdir64(stream_);
    if (record == nullptr) {
      if (errno != 0) return Err(pal::last_os_error());
      return Ok(Option<RawDirEntry>());
    }
    const char* name = record->d_name;
    // Skips "." and ".." but not ".a" or "..."; name[2] is read only once name[1] is known to be a
    // dot, so the test stays inside the string.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const usize len = ::strlen(name);
    // The name is a view into the record, valid until the next read or close of this stream.
    return Ok(Option<RawDirEntry>(RawDirEntry{Slice<u8>(reinterpret_cast<const u8*>(name), len),
                                              static_cast<u64>(record->d_ino), record->d_type}));
  }
}

core::io::Result<int> DirStream::fd() const { return sys::fs::dirfd(stream_); }

} // namespace vesk::std::sys::fs

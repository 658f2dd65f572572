// DirStream: an open directory stream (glibc's DIR), read entry by entry.
//
// A DirStream owns its stream and closes it when destroyed (move-only).
// A failing closedir is ignored there: the stream is gone either way, and a
// destructor must not panic. `next` yields the entries in the order the
// kernel gives them, never "." or "..", each as a view of glibc's record
// (valid until the next call on the stream); none at the end; the OS error
// when readdir64 fails. One thread at a time may advance a stream.
//
// `file_type_of_d_type` maps the record's type byte to the mode's type
// bits for the seven types the kernel names, and gives none for DT_UNKNOWN
// (file systems that do not fill the byte) and any other value: the
// caller then asks for the metadata.
#pragma once

#include "core/src/ffi/c_str.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "std/src/os/fd/owned.h"

#include <utility>

struct __dirstream;

namespace vesk::std::sys::fs {

// One record of a directory: its name (without NUL; the NUL follows it in
// glibc's record), inode number and type byte.
struct RawDirEntry {
  Slice<u8> name;
  u64 ino;
  u8 d_type;
  // The name with its NUL.
  core::ffi::CStr name_cstr() const {
    return core::ffi::CStr::from_bytes_with_nul_unchecked(Slice<u8>(name.data(), name.len() + 1));
  }
};

inline constexpr u8 D_TYPE_UNKNOWN = 0;
inline constexpr u8 D_TYPE_DIRECTORY = 4;

// The mode's type bits of a record's type byte, when it names one.
[[gnu::visibility("default")]] Option<u32> file_type_of_d_type(u8 d_type);

class [[gnu::visibility("default")]] DirStream {
public:
  // opendir(path).
  static core::io::Result<DirStream> open(core::ffi::CStr path);
  // fdopendir(fd): the stream takes the descriptor; on failure it is
  // closed.
  static core::io::Result<DirStream> from_fd(os::fd::OwnedFd fd);

  DirStream(DirStream && other) noexcept : stream_(::std::exchange(other.stream_, nullptr)) {}
  DirStream& operator=(DirStream&& other) noexcept {
    DirStream gone(::std::move(*this));
    stream_ = ::std::exchange(other.stream_, nullptr);
    return *this;
  }
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  ~DirStream();

  // The next entry other than "." and "..", none at the end.
  core::io::Result<Option<RawDirEntry>> next();
  // The stream's descriptor (dirfd), for names relative to it.
  core::io::Result<int> fd() const;

private:
  explicit DirStream(__dirstream * stream) : stream_(stream) {}
  __dirstream* stream_;
};

} // namespace vesk::std::sys::fs

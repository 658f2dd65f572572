// The platform's standard streams: reads and writes on the fixed
// descriptors 0, 1 and 2.
//
// Stdin, Stdout and Stderr own nothing and never close their descriptor;
// each operation is one read(2)/readv(2)/write(2)/writev(2) through the
// descriptor seam (sys/fd/syscalls.h), not retried on EINTR, at most 1024
// slices per vectored call. Errors are the calls' OS errors; the closed-
// descriptor rule of the standard streams (std/src/io/stdio/raw.h) is
// built on `is_ebadf`. Nothing allocates.
#pragma once

#include "core/src/io/borrowed_buf.h"
#include "core/src/io/error/error.h"
#include "core/src/io/io_slice.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "std/src/os/fd/owned.h"

namespace vesk::std::sys::stdio {

// The buffer of standard input's reader.
inline constexpr usize STDIN_BUF_SIZE = 8192;

class [[gnu::visibility("default")]] Stdin {
public:
  core::io::Result<usize> read(SliceMut<u8> bytes) const;
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) const;
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) const;
};

class [[gnu::visibility("default")]] Stdout {
public:
  core::io::Result<usize> write(Slice<u8> bytes) const;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) const;
};

class [[gnu::visibility("default")]] Stderr {
public:
  core::io::Result<usize> write(Slice<u8> bytes) const;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) const;
};

// True for the error of an operation on a closed descriptor (EBADF).
[[gnu::visibility("default")]] bool is_ebadf(const core::io::Error& error);

// A close-on-exec copy of standard descriptor `fd`, numbered 3 or more.
[[gnu::visibility("default")]] core::io::Result<os::fd::OwnedFd> duplicate_standard(os::fd::RawFd fd);
// "/dev/null" opened for reading and writing (mode 0o666, close-on-exec).
[[gnu::visibility("default")]] core::io::Result<os::fd::OwnedFd> open_dev_null();
// Makes standard descriptor `fd` refer to `replacement` (dup2), then
// closes `replacement`; dup2's error otherwise.
[[gnu::visibility("default")]] core::io::Result<void> replace_standard(os::fd::RawFd fd, os::fd::OwnedFd replacement);

} // namespace vesk::std::sys::stdio

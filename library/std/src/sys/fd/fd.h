// FileDesc: the descriptor wrapper under files, pipes, sockets and child
// streams, with the raw operations they share, and `replace_stdio_fd`.
//
// A FileDesc owns its descriptor through an OwnedFd (closed when it is
// destroyed). Each operation but `read_to_end` is one system call through
// the seam of sys/fd/syscalls.h and is not retried on EINTR: an
// interrupted call returns the Interrupted OS error, and the retry loops
// of the Read/Write machinery decide what to do with it. Every failure is
// the OS code error of the call. Only `read_to_end` allocates.
//
// Limits: one read or write moves at most READ_LIMIT bytes (the largest
// i64), whatever the buffer's length; one vectored call passes at most
// MAX_IOV slices and leaves the rest unused, so its count may be short of
// the slices' total even when the kernel could take more.
//
// Vectored operations take IoSlice/IoSliceMut lists or `struct iovec`s,
// the kernel's form (the two have one layout). The cursor forms read
// straight into the cursor's unfilled bytes and advance it by the count;
// a failed read leaves it where it was. `read_to_end` is the unhinted
// read-to-end of the io module (it grows the vector, and retries
// interruptions, as that one does).
//
// FdStream is a FileDesc used as a Read and a Write through a shared
// reference: it borrows the descriptor (which must outlive it) and each of
// its operations is the FileDesc one, so reads into a cursor go straight
// into the cursor and vectored calls go to readv/writev. Several FdStreams
// may use one FileDesc, from several threads; the kernel serialises the
// calls.
//
// Debug form: "FileDesc(OwnedFd { fd: 3 })".
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/fmt/traits.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/error/error.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "core/src/slice/slice.h"
#include "std/src/os/fd/owned.h"

#include <sys/uio.h>

#include <limits>
#include <utility>

namespace vesk::std::sys::fd {

using os::fd::BorrowedFd;
using os::fd::OwnedFd;
using os::fd::RawFd;

inline constexpr usize READ_LIMIT = static_cast<usize>(::std::numeric_limits<i64>::max());
// The most slices one readv or writev takes on Linux (IOV_MAX).
inline constexpr usize MAX_IOV = 1024;

class [[gnu::visibility("default")]] FileDesc {
public:
  explicit FileDesc(OwnedFd owned) : fd(::std::move(owned)) {}
  // Takes ownership of `raw`; panics "fd != -1" for -1.
  static FileDesc from_raw_fd(RawFd raw, core::panic::Location at = core::panic::Location::caller()) {
    return FileDesc(OwnedFd::from_raw_fd(raw, at));
  }

  RawFd as_raw_fd() const { return fd.as_raw_fd(); }
  BorrowedFd as_fd() const { return fd.as_fd(); }
  const OwnedFd& as_inner() const { return fd; }
  [[nodiscard]] OwnedFd into_inner()&& { return ::std::move(fd); }
  [[nodiscard]] RawFd into_raw_fd()&& { return ::std::move(fd).into_raw_fd(); }

  // read(2) into `buf`: the count, 0 at end of file.
  core::io::Result<usize> read(SliceMut<u8> buf) const;
  // read(2) into the cursor's unfilled part.
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) const;
  // readv(2) over the first min(count, MAX_IOV) slices.
  core::io::Result<usize> read_vectored(Slice<struct iovec> slices) const;
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) const;
  // Appends the rest of the stream to `buf`; the count appended.
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) const;
  static constexpr bool is_read_vectored() { return true; }
  // pread64(2) at `offset`; the file position does not move.
  core::io::Result<usize> read_at(SliceMut<u8> buf, u64 offset) const;
  core::io::Result<void> read_buf_at(core::io::BorrowedBufCursor cursor, u64 offset) const;
  // preadv64(2) over at most MAX_IOV slices.
  core::io::Result<usize> read_vectored_at(Slice<struct iovec> slices, u64 offset) const;
  core::io::Result<usize> read_vectored_at(Slice<core::io::IoSliceMut> slices, u64 offset) const;

  // write(2) from `buf`: the count, possibly short.
  core::io::Result<usize> write(Slice<u8> buf) const;
  // writev(2) over the first min(count, MAX_IOV) slices.
  core::io::Result<usize> write_vectored(Slice<struct iovec> slices) const;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) const;
  static constexpr bool is_write_vectored() { return true; }
  // pwrite64(2) at `offset`.
  core::io::Result<usize> write_at(Slice<u8> buf, u64 offset) const;
  // pwritev64(2) over at most MAX_IOV slices.
  core::io::Result<usize> write_vectored_at(Slice<struct iovec> slices, u64 offset) const;
  core::io::Result<usize> write_vectored_at(Slice<core::io::IoSlice> slices, u64 offset) const;

  // Sets FD_CLOEXEC; one fcntl(F_GETFD) only when it is already set.
  core::io::Result<void> set_cloexec() const;
  // ioctl(FIONBIO) with `nonblocking` as an int.
  core::io::Result<void> set_nonblocking(bool nonblocking) const;
  // A close-on-exec copy numbered 3 or more (fcntl(F_DUPFD_CLOEXEC, 3)).
  core::io::Result<FileDesc> duplicate() const;

private:
  OwnedFd fd;
};

class [[gnu::visibility("default")]] FdStream final : public alloc::io::Read, public core::io::Write {
public:
  explicit FdStream(const FileDesc& fd) : fd_(&fd) {}

  const FileDesc& get_ref() const { return *fd_; }

  core::io::Result<usize> read(SliceMut<u8> bytes) override { return fd_->read(bytes); }
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override {
    return fd_->read_vectored(slices);
  }
  bool is_read_vectored() const override { return true; }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override { return fd_->read_buf(cursor); }
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) override;

  core::io::Result<usize> write(Slice<u8> bytes) override { return fd_->write(bytes); }
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override {
    return fd_->write_vectored(slices);
  }
  bool is_write_vectored() const override { return true; }
  // A descriptor has no buffer of its own to push.
  core::io::Result<void> flush() override { return Ok(); }

private:
  const FileDesc* fd_;
};

// Makes `target` (a standard descriptor) refer to what `new_fd` refers to:
// dup2(new_fd, target), then `new_fd` is closed whether or not dup2
// succeeded; dup2's OS error is returned. When `new_fd` is `target` itself
// nothing happens at all: closing it would close the standard descriptor.
[[gnu::visibility("default")]] core::io::Result<void> replace_stdio_fd(BorrowedFd target, OwnedFd new_fd);

} // namespace vesk::std::sys::fd

namespace vesk::core::fmt {
template <> struct Debug<std::sys::fd::FileDesc> {
  [[gnu::visibility("default")]] static Result fmt(const std::sys::fd::FileDesc& fd, Formatter& f);
};
} // namespace vesk::core::fmt

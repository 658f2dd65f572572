// Anonymous pipes as streams: `pipe()` gives the read end as a PipeReader
// (a Read) and the write end as a PipeWriter (a Write). Both ends are
// close-on-exec from birth, so a spawn in another thread never inherits
// them.
//
// Each end owns its descriptor (closed when the end is destroyed) and
// converts from and to raw and owned descriptors; `try_clone` duplicates
// the descriptor as OwnedFd::try_clone does. Their single operations are
// one system call each and hand interruptions back; the Read and Write
// loops (read_exact, read_to_end, write_all, ...) retry them. Nothing here
// allocates, except read_to_end and read_to_string growing the caller's
// buffer.
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/io/error/error.h"
#include "core/src/io/write.h"
#include "std/src/os/fd/owned.h"
#include "std/src/sys/fd/fd.h"

#include <utility>

namespace vesk::std::sys::io::kernel_copy {
struct CopyEndpoints;
} // namespace vesk::std::sys::io::kernel_copy

namespace vesk::std::io {

class [[gnu::visibility("default")]] PipeReader final : public alloc::io::Read {
public:
  explicit PipeReader(os::fd::OwnedFd fd) : inner(::std::move(fd)) {}
  // Takes ownership of `fd`; panics "fd != -1" for -1.
  static PipeReader from_raw_fd(os::fd::RawFd fd, core::panic::Location at = core::panic::Location::caller()) {
    return PipeReader(os::fd::OwnedFd::from_raw_fd(fd, at));
  }
  os::fd::RawFd as_raw_fd() const { return inner.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return inner.as_fd(); }
  [[nodiscard]] os::fd::RawFd into_raw_fd()&& { return ::std::move(inner).into_raw_fd(); }
  [[nodiscard]] os::fd::OwnedFd into_owned_fd()&& { return ::std::move(inner).into_inner(); }
  core::io::Result<PipeReader> try_clone() const;
  // For a stream copy: a pipe, and its descriptor (no system call).
  sys::io::kernel_copy::CopyEndpoints properties() const;

  core::io::Result<usize> read(SliceMut<u8> bytes) override { return inner.read(bytes); }
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override {
    return inner.read_vectored(slices);
  }
  bool is_read_vectored() const override { return true; }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override { return inner.read_buf(cursor); }
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) override { return inner.read_to_end(buf); }

private:
  sys::fd::FileDesc inner;
};

class [[gnu::visibility("default")]] PipeWriter final : public core::io::Write {
public:
  explicit PipeWriter(os::fd::OwnedFd fd) : inner(::std::move(fd)) {}
  // Takes ownership of `fd`; panics "fd != -1" for -1.
  static PipeWriter from_raw_fd(os::fd::RawFd fd, core::panic::Location at = core::panic::Location::caller()) {
    return PipeWriter(os::fd::OwnedFd::from_raw_fd(fd, at));
  }
  os::fd::RawFd as_raw_fd() const { return inner.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return inner.as_fd(); }
  [[nodiscard]] os::fd::RawFd into_raw_fd()&& { return ::std::move(inner).into_raw_fd(); }
  [[nodiscard]] os::fd::OwnedFd into_owned_fd()&& { return ::std::move(inner).into_inner(); }
  core::io::Result<PipeWriter> try_clone() const;
  // For a stream copy: a pipe, and its descriptor (no system call).
  sys::io::kernel_copy::CopyEndpoints properties() const;

  core::io::Result<usize> write(Slice<u8> bytes) override { return inner.write(bytes); }
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override {
    return inner.write_vectored(slices);
  }
  bool is_write_vectored() const override { return true; }
  // A pipe has no buffer of its own to push.
  core::io::Result<void> flush() override { return Ok(); }

private:
  sys::fd::FileDesc inner;
};

struct Pipe {
  PipeReader reader;
  PipeWriter writer;
};

// A new pipe's two ends; pipe2's OS error (EMFILE, ENFILE) otherwise.
[[gnu::visibility("default")]] core::io::Result<Pipe> pipe();

} // namespace vesk::std::io

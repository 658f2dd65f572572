// File: an open file, with reading, writing, seeking and the file-level
// operations.
//
// A File owns its descriptor (closed when the File is destroyed; move-only,
// copy the descriptor with `try_clone`). Every file it opens is
// close-on-exec. Its operations are system calls on the descriptor and may
// be made from several threads through a const File: reads and writes go
// through `const` members, and the Read, Write and Seek interfaces are
// implemented by the File itself.
//
// Retries: open, set_len, sync_all, sync_data and set_permissions retry
// while interrupted; the locks, set_times and metadata do not, and single
// reads and writes hand the interruption back (the Read/Write loops retry).
//
// Locks are advisory whole-file flock(2) locks, held by the open file
// description (so by every duplicate of the descriptor). `try_lock` and
// `try_lock_shared` fail with TryLockError::WouldBlock when another holder
// conflicts.
//
// Debug: File { fd: 3, path: "/tmp/x", read: true, write: false }; the path
// comes from /proc/self/fd and is left out when it cannot be read, the
// access fields when fcntl(F_GETFL) fails.
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/io/write.h"
#include "std/src/fs/metadata.h"
#include "std/src/fs/open_options.h"
#include "std/src/os/fd/owned.h"
#include "std/src/path/path.h"
#include "std/src/sys/fd/fd.h"
#include "std/src/sys/io/copy_endpoints.h"

#include <utility>

namespace vesk::std::fs {

// Why a `try_lock` did not lock.
class [[gnu::visibility("default")]] TryLockError {
public:
  static TryLockError WouldBlock() { return TryLockError(None); }
  static TryLockError Error(core::io::Error error) { return TryLockError(::std::move(error)); }
  bool is_would_block() const { return error_.is_none(); }
  // The error, for the Error form.
  const Option<core::io::Error>& error() const { return error_; }
  // The io::Error form of either (WouldBlock as the bare kind).
  core::io::Error into_io_error()&& {
    if (error_.is_none()) return core::io::Error(core::io::ErrorKind::WouldBlock);
    return ::std::move(*error_);
  }

private:
  explicit TryLockError(Option<core::io::Error> error) : error_(::std::move(error)) {}
  Option<core::io::Error> error_;
};

class [[gnu::visibility("default")]] File final : public alloc::io::Read,
                                                  public core::io::Write,
                                                  public core::io::Seek {
public:
  explicit File(os::fd::OwnedFd fd) : inner_(::std::move(fd)) {}
  // Read-only.
  static core::io::Result<File> open(path::Path path);
  // Write-only, created if missing, truncated if present.
  static core::io::Result<File> create(path::Path path);
  // Read and write, created; fails with AlreadyExists if present.
  static core::io::Result<File> create_new(path::Path path);
  static OpenOptions options() { return OpenOptions(); }

  File(File && other) noexcept : Read(), Write(), Seek(), inner_(::std::move(other.inner_)) {}
  File& operator=(File&& other) noexcept {
    inner_ = ::std::move(other.inner_);
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() = default;

  os::fd::RawFd as_raw_fd() const { return inner_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return inner_.as_fd(); }
  const sys::fd::FileDesc& as_inner() const { return inner_; }
  [[nodiscard]] os::fd::OwnedFd into_owned_fd()&& { return ::std::move(inner_).into_inner(); }
  // A new File for the same open file (fcntl(F_DUPFD_CLOEXEC)).
  core::io::Result<File> try_clone() const;

  core::io::Result<Metadata> metadata() const;
  // For a stream copy: the file's metadata (NoMetadata when the query
  // fails) and its descriptor.
  sys::io::kernel_copy::CopyEndpoints properties() const { return sys::io::kernel_copy::fd_properties(as_raw_fd()); }
  // ftruncate to `size`; a size above the largest i64 fails with
  // InvalidInput carrying the integer conversion error.
  core::io::Result<void> set_len(u64 size) const;
  core::io::Result<void> sync_all() const;
  core::io::Result<void> sync_data() const;
  core::io::Result<void> set_permissions(Permissions permissions) const;
  core::io::Result<void> set_times(FileTimestamps times) const;
  core::io::Result<void> set_modified(SystemTime time) const { return set_times(FileTimestamps().set_modified(time)); }

  core::io::Result<void> lock() const;
  core::io::Result<void> lock_shared() const;
  Result<void, TryLockError> try_lock() const;
  Result<void, TryLockError> try_lock_shared() const;
  core::io::Result<void> unlock() const;

  // Positioned I/O: the file position does not move.
  core::io::Result<usize> read_at(SliceMut<u8> buf, u64 offset) const { return inner_.read_at(buf, offset); }
  core::io::Result<usize> write_at(Slice<u8> buf, u64 offset) const { return inner_.write_at(buf, offset); }
  core::io::Result<usize> read_vectored_at(Slice<core::io::IoSliceMut> slices, u64 offset) const {
    return inner_.read_vectored_at(slices, offset);
  }
  core::io::Result<usize> write_vectored_at(Slice<core::io::IoSlice> slices, u64 offset) const {
    return inner_.write_vectored_at(slices, offset);
  }
  core::io::Result<void> read_buf_at(core::io::BorrowedBufCursor cursor, u64 offset) const {
    return inner_.read_buf_at(cursor, offset);
  }
  // pread until `buf` is full: UnexpectedEof ("failed to fill whole
  // buffer") at the end of the file; interruptions are retried.
  core::io::Result<void> read_exact_at(SliceMut<u8> buf, u64 offset) const;
  // pwrite until all is written: WriteZero ("failed to write whole buffer")
  // on a 0 count; interruptions are retried.
  core::io::Result<void> write_all_at(Slice<u8> buf, u64 offset) const;

  // Read.
  core::io::Result<usize> read(SliceMut<u8> bytes) override { return inner_.read(bytes); }
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override {
    return inner_.read_vectored(slices);
  }
  bool is_read_vectored() const override { return true; }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override { return inner_.read_buf(cursor); }
  // With the size hint of the metadata size less the position.
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) override;
  core::io::Result<usize> read_to_string(alloc::string::String & buf) override;

  // Write.
  core::io::Result<usize> write(Slice<u8> bytes) override { return inner_.write(bytes); }
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override {
    return inner_.write_vectored(slices);
  }
  bool is_write_vectored() const override { return true; }
  // The kernel holds no user-space buffer for the file.
  core::io::Result<void> flush() override { return Ok(); }

  // Seek: lseek64; `stream_len` is the metadata size unless that is 0 (as
  // for many special files), then the seeking default.
  core::io::Result<u64> seek(core::io::SeekOrigin origin) override;
  core::io::Result<u64> stream_position() override;
  core::io::Result<u64> stream_len() override;

private:
  Option<usize> buffer_capacity_required() const;
  sys::fd::FileDesc inner_;
};

namespace detail {
// The Debug form of File and Dir: `name` { fd, path, read, write }.
core::fmt::Result debug_descriptor(Str name, int fd, core::fmt::Formatter& f);
} // namespace detail

} // namespace vesk::std::fs

namespace vesk::core::fmt {
template <> struct Debug<std::fs::File> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::File& file, Formatter& f);
};
template <> struct Display<std::fs::TryLockError> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::TryLockError& error, Formatter& f);
};
template <> struct Debug<std::fs::TryLockError> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::TryLockError& error, Formatter& f);
};
} // namespace vesk::core::fmt

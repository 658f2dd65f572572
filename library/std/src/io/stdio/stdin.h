// Standard input: the process-wide, block-buffered stream on descriptor 0.
//
//   String line;
//   auto read = vesk::std::io::stdin().read_line(line);   // count, 0 at end
//
// The stream is made on first use: a BufReader with an 8192-byte buffer
// over StdinRaw (so a closed descriptor 0 reads as an empty input) behind a
// Mutex, never destroyed. The Mutex is not re-entrant: a thread that holds
// a StdinLock and reads through the handle again waits for ever. A
// poisoned lock is not an error; the reader is used as it is.
//
// - Stdin: a copyable handle; each Read operation takes the lock for its
//   duration. `lock()`: a StdinLock, a Read and a BufRead (fill_buf,
//   consume, read_until, read_line) over the buffered reader.
// - `read_line(buf)`: appends up to and including the next "\n"; the
//   count appended, 0 at the end of input. When the appended bytes are not
//   UTF-8 they are taken back off and the error is "stream did not contain
//   valid UTF-8" (InvalidData); a read error that happens first wins.
// - `lines()`: the rest of the input line by line (alloc/src/io/lines.h),
//   holding the lock for as long as the iterator lives.
// - `take_fd()`: detaches descriptor 0 as standard output's does; bytes
//   already buffered stay and are read first.
//
// Debug: "Stdin { .. }", "StdinLock { .. }".
#pragma once

#include "alloc/src/io/buf_read.h"
#include "alloc/src/io/buffered/buf_reader.h"
#include "alloc/src/io/lines.h"
#include "alloc/src/io/read.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "std/src/io/stdio/raw.h"
#include "std/src/os/fd/owned.h"
#include "std/src/sync/poison/mutex.h"

namespace vesk::std::sys::io::kernel_copy {
struct CopyEndpoints;
} // namespace vesk::std::sys::io::kernel_copy

namespace vesk::std::io {

using StdinInner = sync::poison::Mutex<alloc::io::BufReader<StdinRaw>>;

class [[gnu::visibility("default")]] StdinLock final : public alloc::io::Read, public alloc::io::BufRead {
public:
  StdinLock(StdinLock &&) = default;

  core::io::Result<usize> read(SliceMut<u8> bytes) override { return inner_->read(bytes); }
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override {
    return inner_->read_vectored(slices);
  }
  bool is_read_vectored() const override { return true; }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override { return inner_->read_buf(cursor); }
  core::io::Result<void> read_exact(SliceMut<u8> bytes) override { return inner_->read_exact(bytes); }
  core::io::Result<void> read_buf_exact(core::io::BorrowedBufCursor cursor) override {
    return inner_->read_buf_exact(cursor);
  }
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) override { return inner_->read_to_end(buf); }
  core::io::Result<usize> read_to_string(alloc::string::String & buf) override { return inner_->read_to_string(buf); }

  core::io::Result<Slice<u8>> fill_buf() override { return inner_->fill_buf(); }
  void consume(usize amount) override { inner_->consume(amount); }
  core::io::Result<usize> read_until(u8 delimiter, alloc::vec::Vec<u8> & buf) override {
    return inner_->read_until(delimiter, buf);
  }
  core::io::Result<usize> read_line(alloc::string::String & buf) override { return inner_->read_line(buf); }

  [[nodiscard]] core::io::Result<os::fd::OwnedFd> take_fd();

  // For a stream copy: descriptor 0 and its metadata (NoMetadata when the
  // query fails). The bytes already read ahead are `buffer()`: a copy
  // writes them out and calls `discard_buffer()` before the kernel reads
  // descriptor 0 itself.
  sys::io::kernel_copy::CopyEndpoints properties() const;
  Slice<u8> buffer() const { return inner_->buffer(); }
  void discard_buffer() { inner_->discard_buffer(); }

private:
  friend class Stdin;
  explicit StdinLock(sync::poison::MutexGuard<alloc::io::BufReader<StdinRaw>> && guard) : inner_(::std::move(guard)) {}
  sync::poison::MutexGuard<alloc::io::BufReader<StdinRaw>> inner_;
};

class [[gnu::visibility("default")]] Stdin final : public alloc::io::Read {
public:
  Stdin(const Stdin&) = default;
  Stdin& operator=(const Stdin&) = default;

  StdinLock lock() const;

  core::io::Result<usize> read(SliceMut<u8> bytes) override { return lock().read(bytes); }
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override {
    return lock().read_vectored(slices);
  }
  bool is_read_vectored() const override { return true; }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override { return lock().read_buf(cursor); }
  core::io::Result<void> read_exact(SliceMut<u8> bytes) override { return lock().read_exact(bytes); }
  core::io::Result<void> read_buf_exact(core::io::BorrowedBufCursor cursor) override {
    return lock().read_buf_exact(cursor);
  }
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) override { return lock().read_to_end(buf); }
  core::io::Result<usize> read_to_string(alloc::string::String & buf) override { return lock().read_to_string(buf); }

  core::io::Result<usize> read_line(alloc::string::String & buf) const { return lock().read_line(buf); }
  alloc::io::Lines<StdinLock> lines() const { return alloc::io::Lines<StdinLock>(lock()); }

  [[nodiscard]] core::io::Result<os::fd::OwnedFd> take_fd() const { return lock().take_fd(); }

private:
  friend Stdin stdin();
  explicit Stdin(StdinInner & inner) : inner_(&inner) {}
  StdinInner* inner_;
};

// The handle, making the stream on first use.
[[gnu::visibility("default")]] Stdin stdin();

} // namespace vesk::std::io

namespace vesk::core::fmt {
template <> struct Debug<std::io::Stdin> {
  [[gnu::visibility("default")]] static Result fmt(const std::io::Stdin&, Formatter& f);
};
template <> struct Debug<std::io::StdinLock> {
  [[gnu::visibility("default")]] static Result fmt(const std::io::StdinLock&, Formatter& f);
};
} // namespace vesk::core::fmt

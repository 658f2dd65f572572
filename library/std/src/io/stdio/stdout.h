// Standard output: the process-wide, line-buffered stream on descriptor 1.
//
//   auto out = vesk::std::io::stdout();
//   (void)out.write_all(bytes);                  // one lock hold
//   { auto lock = out.lock(); ... }              // several writes as one
//
// The stream is made on first use: a LineWriter with a 1024-byte buffer
// over StdoutRaw (so a closed descriptor 1 swallows everything without an
// error), inside a single-owner cell inside a ReentrantLock inside a
// OnceLock. It is never destroyed: threads and exit handlers may print
// while the process ends. Complete lines are written promptly; the rest
// waits for a newline, a flush, or the shut-down flush (`cleanup`).
//
// - Stdout: a copyable handle. Each Write operation takes the lock, does
//   the operation through the lock, and releases it, so the text of one
//   `write_fmt` is never interleaved with another thread's output.
// - `lock()`: a StdoutLock; the thread holding it may lock again (a Display
//   that prints while it is being printed does not deadlock). Each write
//   borrows the cell for that call only; a write that reaches the cell
//   while it is borrowed (from inside the LineWriter itself) panics
//   "RefCell already borrowed". `flush` writes the buffer out.
// - `take_fd()` (on the handle or the lock): detaches descriptor 1: writes
//   the buffered text to it, moves it to a new close-on-exec descriptor
//   (3 or more) that is returned, and leaves "/dev/null" in its place. The
//   error of the failing step otherwise, with nothing left open.
// - `cleanup()`: the shut-down flush, run once by the runtime: writes the
//   buffer out and makes the stream unbuffered from then on (or creates it
//   unbuffered when nothing printed yet). It only try-locks, so a lock held
//   or leaked by another thread makes it skip the flush instead of
//   deadlocking.
//
// Debug: "Stdout { .. }", "StdoutLock { .. }".
#pragma once

#include "alloc/src/io/buffered/line_writer.h"
#include "core/src/cell/ref_cell.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/io/write.h"
#include "std/src/io/stdio/raw.h"
#include "std/src/os/fd/owned.h"
#include "std/src/sync/reentrant_lock.h"

namespace vesk::std::sys::io::kernel_copy {
struct CopyEndpoints;
} // namespace vesk::std::sys::io::kernel_copy

namespace vesk::std::io {

inline constexpr usize STDOUT_BUF_SIZE = 1024;

using StdoutCell = core::cell::RefCell<alloc::io::LineWriter<StdoutRaw>>;
using StdoutInner = sync::ReentrantLock<StdoutCell>;

class [[gnu::visibility("default")]] StdoutLock final : public core::io::Write {
public:
  StdoutLock(StdoutLock &&) = default;

  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
  core::io::Result<void> write_all(Slice<u8> bytes) override;
  core::io::Result<void> write_all_vectored(SliceMut<core::io::IoSlice> slices) override;
  core::io::Result<void> flush() override;

  [[nodiscard]] core::io::Result<os::fd::OwnedFd> take_fd();

  // For a stream copy: descriptor 1 and its metadata (NoMetadata when the
  // query fails). A copy flushes the lock before the kernel writes
  // descriptor 1 itself.
  sys::io::kernel_copy::CopyEndpoints properties() const;

private:
  friend class Stdout;
  explicit StdoutLock(sync::ReentrantLockGuard<StdoutCell> && guard) : inner_(::std::move(guard)) {}
  sync::ReentrantLockGuard<StdoutCell> inner_;
};

class [[gnu::visibility("default")]] Stdout final : public core::io::Write {
public:
  Stdout(const Stdout&) = default;
  Stdout& operator=(const Stdout&) = default;

  StdoutLock lock() const { return StdoutLock(inner_->lock()); }

  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
  core::io::Result<void> write_all(Slice<u8> bytes) override;
  core::io::Result<void> write_all_vectored(SliceMut<core::io::IoSlice> slices) override;
  core::io::Result<void> write_fmt(core::fmt::Arguments args) override;
  core::io::Result<void> flush() override;

  [[nodiscard]] core::io::Result<os::fd::OwnedFd> take_fd() const;

private:
  friend Stdout stdout();
  explicit Stdout(StdoutInner & inner) : inner_(&inner) {}
  StdoutInner* inner_;
};

// The handle, making the stream on first use.
[[gnu::visibility("default")]] Stdout stdout();

// The shut-down flush; see above.
[[gnu::visibility("default")]] void cleanup();

} // namespace vesk::std::io

namespace vesk::core::fmt {
template <> struct Debug<std::io::Stdout> {
  [[gnu::visibility("default")]] static Result fmt(const std::io::Stdout&, Formatter& f);
};
template <> struct Debug<std::io::StdoutLock> {
  [[gnu::visibility("default")]] static Result fmt(const std::io::StdoutLock&, Formatter& f);
};
} // namespace vesk::core::fmt

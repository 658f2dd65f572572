// Standard error: the process-wide, unbuffered stream on descriptor 2.
//
// The stream is a constant (a StderrRaw inside a single-owner cell inside
// a ReentrantLock), zero at load, with no buffer and no allocation: a write
// is one write(2) on descriptor 2, and a formatted write issues one
// write_all per formatted piece, all within one lock hold. A closed
// descriptor 2 swallows everything without an error.
//
// - Stderr: a copyable handle; each Write operation takes the lock for its
//   duration. `lock()`: a StderrLock, re-entrant like standard output's.
//   `flush` only checks that the cell is not in use, and succeeds.
// - `take_fd()`: detaches descriptor 2 as standard output's does (nothing
//   is buffered); the cell must not be in use ("RefCell already
//   borrowed").
//
// Debug: "Stderr { .. }", "StderrLock { .. }".
#pragma once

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

using StderrInner = sync::ReentrantLock<core::cell::RefCell<StderrRaw>>;

class [[gnu::visibility("default")]] StderrLock final : public core::io::Write {
public:
  StderrLock(StderrLock &&) = default;

  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
  core::io::Result<void> write_all(Slice<u8> bytes) override;
  core::io::Result<void> write_all_vectored(SliceMut<core::io::IoSlice> slices) override;
  core::io::Result<void> flush() override;

  [[nodiscard]] core::io::Result<os::fd::OwnedFd> take_fd();

  // For a stream copy: descriptor 2 and its metadata (NoMetadata when the
  // query fails).
  sys::io::kernel_copy::CopyEndpoints properties() const;

private:
  friend class Stderr;
  explicit StderrLock(sync::ReentrantLockGuard<core::cell::RefCell<StderrRaw>> && guard) : inner_(::std::move(guard)) {}
  sync::ReentrantLockGuard<core::cell::RefCell<StderrRaw>> inner_;
};

class [[gnu::visibility("default")]] Stderr final : public core::io::Write {
public:
  Stderr(const Stderr&) = default;
  Stderr& operator=(const Stderr&) = default;

  StderrLock lock() const { return StderrLock(INSTANCE.lock()); }

  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
  core::io::Result<void> write_all(Slice<u8> bytes) override;
  core::io::Result<void> write_all_vectored(SliceMut<core::io::IoSlice> slices) override;
  core::io::Result<void> write_fmt(core::fmt::Arguments args) override;
  core::io::Result<void> flush() override;

  [[nodiscard]] core::io::Result<os::fd::OwnedFd> take_fd() const;

  // The stream itself.
  [[gnu::visibility("default")]] static StderrInner INSTANCE;

private:
  friend Stderr stderr();
  Stderr() = default;
};

[[gnu::visibility("default")]] Stderr stderr();

} // namespace vesk::std::io

namespace vesk::core::fmt {
template <> struct Debug<std::io::Stderr> {
  [[gnu::visibility("default")]] static Result fmt(const std::io::Stderr&, Formatter& f);
};
template <> struct Debug<std::io::StderrLock> {
  [[gnu::visibility("default")]] static Result fmt(const std::io::StderrLock&, Formatter& f);
};
} // namespace vesk::core::fmt

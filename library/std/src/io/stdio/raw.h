// The raw standard streams: StdinRaw (descriptor 0), StdoutRaw (1) and
// StderrRaw (2), the platform streams of sys/stdio/unix.h as io::Read and
// io::Write, with the closed-descriptor rule.
//
// A closed descriptor (EBADF) is not an error here: a write reports every
// byte written (a vectored write the sum of all its slices), and a read
// reports the end of input. Everything else follows from that through the
// default operations: write_all and write_fmt succeed, read_to_end and
// read_to_string append nothing more and succeed, read_exact fails with
// "failed to fill whole buffer" (UnexpectedEof). Every other error passes
// through unchanged. The types are empty, own nothing and never close
// their descriptor; nothing allocates but read_to_end/read_to_string.
//
// The locks of the three streams (stdin.h, stdout.h, stderr.h) describe
// themselves to a stream copy as descriptors 0, 1 and 2 with their
// metadata (`properties()`).
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/error/error.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "core/src/slice/slice.h"

namespace vesk::std::io {

class [[gnu::visibility("default")]] StdinRaw final : public alloc::io::Read {
public:
  core::io::Result<usize> read(SliceMut<u8> bytes) override;
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override;
  bool is_read_vectored() const override { return true; }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override;
};

class [[gnu::visibility("default")]] StdoutRaw final : public core::io::Write {
public:
  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
};

class [[gnu::visibility("default")]] StderrRaw final : public core::io::Write {
public:
  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
};

} // namespace vesk::std::io

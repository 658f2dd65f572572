// LineWriter: a BufWriter that also passes on every complete line promptly,
// and LineWriterShim, the short-lived view that holds the line rules.
//
// A write that contains a newline (0x0A) writes out what was buffered, then
// hands everything up to its last newline to the inner writer in one call,
// bypassing the buffer, and buffers what follows (as much as fits, and
// never past a newline it could not pass on whole). A write without a
// newline first writes out a buffer that ends a line, then is buffered as
// by BufWriter. So a complete line is never left in the buffer behind a
// later write, and lines are not split where it can be avoided.
//
// `write` reports an error only when no byte of this call was taken; bytes
// buffered by earlier calls may have been written out meanwhile.
// `write_all` may fail after part of its input was written, like any whole
// write. The vectored write considers at most the first 1024 slices (the
// platform's limit for one vectored write). The default capacity is 1024
// bytes. Destroying a LineWriter writes out what it buffered, as a
// BufWriter does.
#pragma once

#include "alloc/src/io/buffered/buf_writer.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

#include <utility>

namespace vesk::alloc::io {

// The line rules over the parts of a BufWriter; borrows both.
class [[gnu::visibility("default")]] LineWriterShim final : public core::io::Write {
public:
  LineWriterShim(detail::WriteBuffer & buffer, core::io::Write & inner) : buffer_(&buffer), inner_(&inner) {}
  template <class W>
  explicit LineWriterShim(BufWriter<W> & writer) : LineWriterShim(writer.raw_buffer(), writer.get_mut()) {}

  Result<usize> write(Slice<u8> bytes) override;
  Result<void> write_all(Slice<u8> bytes) override;
  Result<usize> write_vectored(Slice<IoSlice> slices) override;
  bool is_write_vectored() const override { return inner_->is_write_vectored(); }
  Result<void> flush() override { return buffer_->flush(*inner_); }

private:
  // Writes the buffer out when it ends a line.
  Result<void> flush_if_completed_line();

  detail::WriteBuffer* buffer_;
  core::io::Write* inner_;
};

inline constexpr usize LINE_WRITER_DEFAULT_CAPACITY = 1024;

template <class W> class LineWriter final : public core::io::Write {
public:
  explicit LineWriter(W inner) : LineWriter(LINE_WRITER_DEFAULT_CAPACITY, ::std::move(inner)) {}
  LineWriter(usize capacity, W inner) : writer_(capacity, ::std::move(inner)) {}

  const W& get_ref() const { return writer_.get_ref(); }
  W& get_mut() { return writer_.get_mut(); }
  usize capacity() const { return writer_.capacity(); }
  Slice<u8> buffer() const { return writer_.buffer(); }
  // As BufWriter::into_inner; the error hands back the LineWriter's
  // BufWriter.
  core::result::Result<W, IntoInnerError<BufWriter<W>>> into_inner() && { return ::std::move(writer_).into_inner(); }

  Result<usize> write(Slice<u8> bytes) override { return shim().write(bytes); }
  Result<void> write_all(Slice<u8> bytes) override { return shim().write_all(bytes); }
  Result<usize> write_vectored(Slice<IoSlice> slices) override { return shim().write_vectored(slices); }
  bool is_write_vectored() const override { return writer_.get_ref().is_write_vectored(); }
  Result<void> flush() override { return writer_.flush(); }

private:
  LineWriterShim shim() { return LineWriterShim(writer_); }

  BufWriter<W> writer_;
};

} // namespace vesk::alloc::io

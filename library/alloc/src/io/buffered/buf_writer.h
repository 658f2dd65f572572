// BufWriter: a writer that collects small writes in a buffer of its own and
// passes them on to the inner writer in large ones; WriterPanicked and
// IntoInnerError, what taking the inner writer back can report.
//
// The buffer is allocated once, at construction (8192 bytes by default,
// DEFAULT_BUF_SIZE, or the capacity given), and never grows. A write
// shorter than the spare room is a bounds check and a copy. A longer one
// first writes the buffer out (flush_buf); then data at least as long as
// the capacity goes straight to the inner writer, and anything shorter is
// buffered. So data that exactly fills the spare room of a non-empty
// buffer is buffered, while into an empty buffer it is written through.
//
// `flush_buf` writes the buffer out without flushing the inner writer; the
// bytes the inner writer accepts leave the buffer even when a later write
// fails or panics, so a byte reported written is never written twice and
// no byte is lost: after a failure the buffer holds exactly the bytes not
// yet accepted. An inner writer that accepts 0 bytes fails it with "failed
// to write the buffered data" (WriteZero); interruptions are retried.
// `flush` is flush_buf and then the inner writer's flush.
//
// While a call into the inner writer is under way the writer is marked
// panicked; a panic out of that call leaves the mark. Destroying a
// BufWriter writes the buffer out and ignores any error, unless it is
// marked panicked: then the buffer is dropped unwritten, since what the
// inner writer took of it is unknown. `into_parts` hands back the inner
// writer and the buffered bytes (inside WriterPanicked when so marked)
// without writing; `into_inner` writes the buffer out first and, when that
// fails, hands back the writer whole with the error (IntoInnerError).
//
// `W` is any writer (derived from io::Write), held by value.
#pragma once

#include "alloc/src/io/read.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"

#include <utility>

namespace vesk::alloc::io {

using core::io::IoSlice;

// The buffered bytes of a BufWriter whose inner writer panicked.
class [[gnu::visibility("default")]] WriterPanicked {
public:
  explicit WriterPanicked(vec::Vec<u8> && buffer) : buffer_(::std::move(buffer)) {}
  Slice<u8> buffer() const { return buffer_.as_slice(); }
  usize capacity() const { return buffer_.capacity(); }
  vec::Vec<u8> into_inner()&& { return ::std::move(buffer_); }

private:
  vec::Vec<u8> buffer_;
};

namespace detail {

// The buffer of a BufWriter, its panicked mark and the algorithms over
// them; every operation takes the inner writer. The rarely taken paths are
// out of line.
class [[gnu::visibility("default")]] WriteBuffer {
public:
  explicit WriteBuffer(usize capacity) : buf_(vec::Vec<u8>::with_capacity(capacity)) {}
  WriteBuffer(WriteBuffer && other) noexcept : buf_(::std::move(other.buf_)), panicked_(other.panicked_) {}
  WriteBuffer& operator=(WriteBuffer&&) = delete;

  usize capacity() const { return buf_.capacity(); }
  usize len() const { return buf_.len(); }
  usize spare_capacity() const { return buf_.capacity() - buf_.len(); }
  Slice<u8> buffer() const { return buf_.as_slice(); }
  bool panicked() const { return panicked_; }

  Result<usize> write(core::io::Write & inner, Slice<u8> data) {
    if (data.len() < spare_capacity()) [[likely]] {
      append(data);
      return Ok(data.len());
    }
    return write_cold(inner, data);
  }
  Result<void> write_all(core::io::Write & inner, Slice<u8> data) {
    if (data.len() < spare_capacity()) [[likely]] {
      append(data);
      return Ok();
    }
    return write_all_cold(inner, data);
  }
  Result<usize> write_vectored(core::io::Write & inner, Slice<IoSlice> slices);
  Result<void> flush_buf(core::io::Write & inner);
  Result<void> flush(core::io::Write & inner);

  // Buffers as much of `data` as fits; the count buffered.
  usize write_to_buf(Slice<u8> data) {
    const usize count = data.len() < spare_capacity() ? data.len() : spare_capacity();
    append(data.to(count));
    return count;
  }
  // The destructor's write-out: nothing when marked panicked, errors
  // ignored.
  void flush_on_drop(core::io::Write & inner) {
    if (!panicked_ && !buf_.is_empty()) (void)flush_buf(inner);
  }
  // The buffered bytes, taken out (the buffer is left with no storage).
  vec::Vec<u8> take() { return ::std::move(buf_); }

  // The inner writer's write, marked panicked while it runs.
  Result<usize> inner_write(core::io::Write & inner, Slice<u8> data) {
    panicked_ = true;
    auto result = inner.write(data);
    panicked_ = false;
    return result;
  }

private:
  void append(Slice<u8> data) {
    if (data.is_empty()) return;
    __builtin_memcpy(buf_.as_mut_ptr() + buf_.len(), data.data(), data.len());
    buf_.set_len(buf_.len() + data.len());
  }
  [[gnu::noinline]] Result<usize> write_cold(core::io::Write & inner, Slice<u8> data);
  [[gnu::noinline]] Result<void> write_all_cold(core::io::Write & inner, Slice<u8> data);

  // Used with the capacity fixed at construction; the length is the count
  // buffered.
  vec::Vec<u8> buf_;
  bool panicked_ = false;
};

} // namespace detail

template <class W> class BufWriter;

// What `into_inner` hands back when writing the buffer out failed: the
// writer, whole (the unwritten bytes still buffered), and the error.
template <class Writer> class IntoInnerError {
public:
  IntoInnerError(Writer&& writer, core::io::Error&& error) : writer_(::std::move(writer)), error_(::std::move(error)) {}
  const core::io::Error& error() const { return error_; }
  core::io::Error into_error() && { return ::std::move(error_); }
  Writer into_inner() && { return ::std::move(writer_); }
  Writer& writer() { return writer_; }

private:
  Writer writer_;
  core::io::Error error_;
};

template <class W> class BufWriter final : public core::io::Write {
public:
  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, ::std::move(inner)) {}
  BufWriter(usize capacity, W inner) : buf_(capacity), inner_(::std::move(inner)) {}
  BufWriter(BufWriter&&) noexcept(::std::is_nothrow_move_constructible_v<W>) = default;
  BufWriter& operator=(BufWriter&&) = delete;
  ~BufWriter() { buf_.flush_on_drop(inner_); }

  const W& get_ref() const { return inner_; }
  // Writing to the inner writer directly puts those bytes before the
  // buffered ones; the caller keeps track.
  W& get_mut() { return inner_; }
  usize capacity() const { return buf_.capacity(); }
  Slice<u8> buffer() const { return buf_.buffer(); }

  // Writes the buffer out, without flushing the inner writer.
  Result<void> flush_buf() { return buf_.flush_buf(inner_); }

  // The buffer written out, then the inner writer; on failure the writer
  // whole, with the error.
  core::result::Result<W, IntoInnerError<BufWriter>> into_inner() && {
    auto flushed = buf_.flush_buf(inner_);
    if (flushed.is_err()) return Err(IntoInnerError<BufWriter>(::std::move(*this), flushed.release_error()));
    vec::Vec<u8> rest = buf_.take();
    return Ok(::std::move(inner_));
  }
  // The inner writer and the buffered bytes, nothing written: the bytes
  // are inside WriterPanicked when the inner writer panicked.
  struct Parts {
    W inner;
    core::result::Result<vec::Vec<u8>, WriterPanicked> buffer;
  };
  Parts into_parts() && {
    const bool panicked = buf_.panicked();
    vec::Vec<u8> bytes = buf_.take();
    if (panicked) return Parts{::std::move(inner_), Err(WriterPanicked(::std::move(bytes)))};
    return Parts{::std::move(inner_), Ok(::std::move(bytes))};
  }

  Result<usize> write(Slice<u8> bytes) override { return buf_.write(inner_, bytes); }
  Result<void> write_all(Slice<u8> bytes) override { return buf_.write_all(inner_, bytes); }
  Result<usize> write_vectored(Slice<IoSlice> slices) override { return buf_.write_vectored(inner_, slices); }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override { return buf_.flush(inner_); }

  // The line-splitting writer borrows the parts.
  detail::WriteBuffer& raw_buffer() { return buf_; }

private:
  detail::WriteBuffer buf_;
  W inner_;
};

} // namespace vesk::alloc::io

namespace vesk::core::fmt {
// "BufWriter inner writer panicked, what data remains unwritten is not known"
template <> struct Display<alloc::io::WriterPanicked> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::io::WriterPanicked& e, Formatter& f);
};
// WriterPanicked { buffer: 3/1024 }
template <> struct Debug<alloc::io::WriterPanicked> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::io::WriterPanicked& e, Formatter& f);
};
} // namespace vesk::core::fmt

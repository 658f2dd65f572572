// io::Write and io::Seek: the byte sink and the positioned stream, with
// their default operations; SeekOrigin; SliceWriter, the writer over a
// fixed byte range.
//
// A Write implements `write` (and may override the rest). The defaults:
//   write_vectored      writes the first non-empty slice (an empty write
//                       when there is none) through `write`;
//   is_write_vectored   false;
//   write_all           `write` until everything is taken: a count of 0
//                       fails with "failed to write whole buffer"
//                       (WriteZero), an interruption is retried, any other
//                       error is returned; an empty input writes nothing;
//   write_all_vectored  the same over a list of slices, which it consumes
//                       (the views in the list are advanced in place);
//   write_fmt           runs the formatting engine into the stream through
//                       an adapter that writes each piece with write_all and
//                       keeps the stream's error; the formatting engine's
//                       own failure without a stream error panics "a
//                       formatting trait implementation returned an error
//                       when the underlying stream did not".
// A write that reports more bytes than it was given panics "write reported
// more bytes than it was given".
//
// A Seek implements `seek`; `stream_position` and `stream_len` default to
// seeks. Nothing here allocates; the interfaces lock nothing (a stream
// shared between threads brings its own lock).
#pragma once

#include "core/src/fmt/arguments.h"
#include "core/src/io/error/error.h"
#include "core/src/io/io_slice.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::core::io {

namespace detail {
// "write reported more bytes than it was given"
[[noreturn, gnu::cold, gnu::visibility("default")]] void write_count_exceeds_input(const panic::Location& location);
} // namespace detail

class [[gnu::visibility("default")]] Write {
public:
  // Writes some of `bytes`; the count accepted (0 only when `bytes` is
  // empty or the sink takes no more).
  virtual Result<usize> write(Slice<u8> bytes) = 0;
  virtual Result<usize> write_vectored(Slice<IoSlice> slices);
  virtual bool is_write_vectored() const;
  // Pushes buffered bytes to their destination; nothing by default.
  virtual Result<void> flush();
  virtual Result<void> write_all(Slice<u8> bytes);
  virtual Result<void> write_all_vectored(SliceMut<IoSlice> slices);
  virtual Result<void> write_fmt(fmt::Arguments args);

protected:
  Write() = default;
  Write(const Write&) = default;
  Write& operator=(const Write&) = default;
  ~Write() = default;
};

// Where a seek counts from: the start (an unsigned offset), the end or the
// current position (signed offsets). Descriptor-backed streams map them to
// SEEK_SET, SEEK_END and SEEK_CUR.
struct SeekOrigin {
  enum class Whence : u8 { Start, End, Current };
  Whence whence;
  // The offset's bits: unsigned for Start, two's complement for the others.
  u64 offset;

  static constexpr SeekOrigin Start(u64 offset) { return {Whence::Start, offset}; }
  static constexpr SeekOrigin End(i64 offset) { return {Whence::End, static_cast<u64>(offset)}; }
  static constexpr SeekOrigin Current(i64 offset) { return {Whence::Current, static_cast<u64>(offset)}; }
  constexpr i64 signed_offset() const { return static_cast<i64>(offset); }
  friend constexpr bool operator==(SeekOrigin, SeekOrigin) = default;
};

class [[gnu::visibility("default")]] Seek {
public:
  // Moves the position; the new absolute position.
  virtual Result<u64> seek(SeekOrigin origin) = 0;
  // seek(Current(0)).
  virtual Result<u64> stream_position();
  // Remembers the position, seeks to End(0) for the length, and seeks back
  // to Start(remembered) when the two differ; the length.
  virtual Result<u64> stream_len();

protected:
  Seek() = default;
  Seek(const Seek&) = default;
  Seek& operator=(const Seek&) = default;
  ~Seek() = default;
};

// A writer over a fixed byte range: each write copies what fits to the
// front of the range and moves the range's start past it, so a write into a
// full range accepts 0 bytes and write_all then fails with "failed to write
// whole buffer" after filling it. Borrows the bytes.
class [[gnu::visibility("default")]] SliceWriter final : public Write {
public:
  explicit SliceWriter(SliceMut<u8> bytes) : remaining_(bytes) {}

  Result<usize> write(Slice<u8> bytes) override;
  Result<usize> write_vectored(Slice<IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }

  // The room not written yet.
  SliceMut<u8> remaining() const { return remaining_; }

private:
  SliceMut<u8> remaining_;
};

} // namespace vesk::core::io

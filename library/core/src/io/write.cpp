/*
 * Builds the stream operations that need nothing but a basic write or seek, plus the writer that
 * fills a fixed slice. The write-all loops call write or write_vectored until the input is used
 * up, and formatted output reaches write_all through an adapter that passes text on as bytes. When
 * one of these loops fails, earlier bytes may already be written, and the error does not say how
 * many.
 */
#include "core/src/io/write.h"

#include "core/src/char/char.h"
#include "core/src/fmt/write.h"
#include "core/src/option/option.h"
#include "core/src/panicking/panicking.h"

#include <utility>

namespace vesk::core::io {

namespace detail {

void write_count_exceeds_input(const panic::Location& location) {
  panicking::panic("write reported more bytes than it was given", location);
}

namespace {

// The formatted-write adapter: the text sink over a byte stream. It keeps
// the stream's last error, since the engine only learns that writing
// stopped.
class FormatAdapter final : public fmt::Write {
public:
  explicit FormatAdapter(io::Write& inner) : inner_(&inner) {}

  fmt::Result write_str(str::Str text) override { return put(text.as_bytes<u8>()); }
  fmt::Result write_char(character::Char c) override {
    u8 buffer[4];
    return put(c.encode_utf8(buffer).as_bytes<u8>());
  }

  Option<Error> error;

private:
  fmt::Result put(Slice<u8> bytes) {
    auto written = inner_->write_all(bytes);
    if (written.is_ok()) return Ok();
    error = written.release_error();
    return Err(fmt::Error{});
  }

  io::Write* inner_;
};

} // namespace
} // namespace detail

Result<usize> Write::write_vectored(Slice<IoSlice> slices) {
  // Takes just the first non-empty slice, so the count can fall short of the total;
  // write_all_vectored loops for the rest.
  for (const IoSlice& slice : slices)
    if (!slice.is_empty()) return write(slice.as_slice());
  return write(Slice<u8>());
}

bool Write::is_write_vectored() const { return false; }

Result<void> Write::flush() { return Ok(); }

Result<void> Write::write_all(Slice<u8> bytes) {
  while (!bytes.is_empty()) {
    auto written = write(bytes);
    if (written.is_err()) {
      // The input has not been advanced yet, so the retry offers the same bytes.
      if (written.error().is_interrupted()) continue;
      return Err(written.release_error());
    }
    const usize count = *written;
    // Bytes are still left here, so a zero count means no progress, and looping on might never
    // end.
    if (count == 0) return Err(Error::from_static_message(WRITE_ALL_EOF));
    if (count > bytes.len()) [[unlikely]]
      detail::write_count_exceeds_input(panic::Location::caller());
    bytes = bytes.from(count);
  }
  return Ok();
}

Result<void> Write::write_all_vectored(SliceMut<IoSlice> slices) {
  // Advancing by 0 drops the leading empty slices, so an all-empty list
  // writes nothing.
  IoSlice::advance_slices(slices, 0);
  while (!slices.is_empty()) {
    auto written = write_vectored(slices.as_slice());
    if (written.is_err()) {
      if (written.error().is_interrupted()) continue;
      return Err(written.release_error());
    }
    const usize count = *written;
    if (count == 0) return Err(Error::from_static_message(WRITE_ALL_EOF));
    // A count beyond the slices' total panics inside the advance.
    IoSlice::advance_slices(slices, count);
  }
  return Ok();
}

Result<void> Write::write_fmt(fmt::Arguments args) {
  detail::FormatAdapter adapter(*this);
  if (fmt::write(adapter, args).is_ok()) return Ok();
  // A stored error means the stream failed; without one, a formatter failed by itself, which is a
  // panic.
  if (adapter.error.is_some()) return Err(::std::move(*adapter.error));
  panicking::panic("a formatting trait implementation returned an error when the underlying stream did not",
                   panic::Location::caller());
}

Result<u64> Seek::stream_position() { return seek(SeekOrigin::Current(0)); }

Result<u64> Seek::stream_len() {
  const u64 position = VESK_TRY(seek(SeekOrigin::Current(0)));
  const u64 length = VESK_TRY(seek(SeekOrigin::End(0)));
  // From position 10 of 100 this seeks back to 10; at 100 no move is needed. If this seek fails,
  // its error replaces the length.
  if (position != length) VESK_TRY(seek(SeekOrigin::Start(position)));
  return Ok(length);
}

Result<usize> SliceWriter::write(Slice<u8> bytes) {
  // With 3 bytes of room, a 5-byte input copies 3 and the next call returns 0, which
  // Write::write_all reports as WRITE_ALL_EOF.
  const usize count = bytes.len() < remaining_.len() ? bytes.len() : remaining_.len();
  if (count != 0) __builtin_memcpy(remaining_.data(), bytes.data(), count);
  remaining_ = remaining_.subslice(count, remaining_.len());
  return Ok(count);
}

Result<usize> SliceWriter::write_vectored(Slice<IoSlice> slices) {
  usize total = 0;
  for (const IoSlice& slice : slices) {
    const usize count = VESK_TRY(write(slice.as_slice()));
    total += count;
    // A slice is cut short only when the room runs out, so stopping here leaves no gap: slices of
    // 3 and 3 into 4 bytes give 3 + 1 = 4.
    if (remaining_.is_empty()) break;
  }
  return Ok(total);
}

} // namespace vesk::core::io

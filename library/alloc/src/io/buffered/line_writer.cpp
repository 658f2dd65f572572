#include "alloc/src/io/buffered/line_writer.h"

#include "core/src/slice/memchr.h"

namespace vesk::alloc::io {

namespace {

// The platform's limit on the slices of one vectored write.
constexpr usize MAX_IOV = 1024;

usize saturating_add(usize a, usize b) {
  usize sum;
  return __builtin_add_overflow(a, b, &sum) ? static_cast<usize>(-1) : sum;
}

bool slice_has_newline(Slice<u8> bytes) {
  // Short slices are not worth the vector search's setup.
  if (bytes.len() < 16) {
    for (const u8 byte : bytes)
      if (byte == '\n') return true;
    return false;
  }
  return core::slice::memchr(u8{'\n'}, bytes).is_some();
}

} // namespace

Result<void> LineWriterShim::flush_if_completed_line() {
  const Slice<u8> buffered = buffer_->buffer();
  if (!buffered.is_empty() && buffered[buffered.len() - 1] == '\n') return buffer_->flush_buf(*inner_);
  return Ok();
}

Result<usize> LineWriterShim::write(Slice<u8> bytes) {
  const Option<usize> last_newline = core::slice::memrchr_aligned(u8{'\n'}, bytes);
  if (last_newline.is_none()) {
    VESK_TRY(flush_if_completed_line());
    return buffer_->write(*inner_, bytes);
  }
  const usize lines_end = *last_newline + 1;

  VESK_TRY(buffer_->flush_buf(*inner_));
  const usize flushed = VESK_TRY(inner_->write(bytes.to(lines_end)));
  if (flushed == 0) return Ok(usize{0});

  const usize capacity = buffer_->capacity();
  usize buffered;
  if (flushed >= lines_end) {
    // Every complete line went out; the tail is buffered unless it is too
    // long to ever be.
    const Slice<u8> tail = bytes.from(flushed);
    if (tail.len() >= capacity) return Ok(flushed);
    buffered = buffer_->write_to_buf(tail);
  } else if (lines_end - flushed <= capacity) {
    // The rest of the lines fits: buffer it, so this call takes them all.
    buffered = buffer_->write_to_buf(bytes.subslice(flushed, lines_end));
  } else {
    // Too much is left to buffer it all: take up to the last newline within
    // one buffer's worth, else that whole buffer's worth.
    const Slice<u8> scan = bytes.subslice(flushed, flushed + capacity);
    const Option<usize> newline = core::slice::memrchr_aligned(u8{'\n'}, scan);
    buffered = buffer_->write_to_buf(newline.is_some() ? scan.to(*newline + 1) : scan);
  }
  return Ok(flushed + buffered);
}

Result<void> LineWriterShim::write_all(Slice<u8> bytes) {
  const Option<usize> last_newline = core::slice::memrchr_aligned(u8{'\n'}, bytes);
  if (last_newline.is_none()) {
    VESK_TRY(flush_if_completed_line());
    return buffer_->write_all(*inner_, bytes);
  }
  const usize lines_end = *last_newline + 1;
  const Slice<u8> lines = bytes.to(lines_end);
  const Slice<u8> tail = bytes.from(lines_end);
  if (buffer_->len() == 0) {
    VESK_TRY(inner_->write_all(lines));
  } else {
    // Joining the lines to the buffered bytes first saves a write call
    // when they fit.
    VESK_TRY(buffer_->write_all(*inner_, lines));
    VESK_TRY(buffer_->flush_buf(*inner_));
  }
  return buffer_->write_all(*inner_, tail);
}

Result<usize> LineWriterShim::write_vectored(Slice<IoSlice> slices) {
  if (!inner_->is_write_vectored()) {
    // One slice at a time: the first non-empty one with the line rules.
    for (const IoSlice& slice : slices)
      if (!slice.is_empty()) return write(slice.as_slice());
    return Ok(usize{0});
  }

  if (slices.len() > MAX_IOV) slices = slices.to(MAX_IOV);
  usize last = slices.len();
  for (usize i = slices.len(); i-- > 0;) {
    if (slice_has_newline(slices[i].as_slice())) {
      last = i;
      break;
    }
  }
  if (last == slices.len()) {
    VESK_TRY(flush_if_completed_line());
    return buffer_->write_vectored(*inner_, slices);
  }

  const Slice<IoSlice> lines = slices.to(last + 1);
  VESK_TRY(buffer_->flush_buf(*inner_));
  const usize flushed = VESK_TRY(inner_->write_vectored(lines));
  if (flushed == 0) return Ok(usize{0});
  usize total = 0;
  for (const IoSlice& slice : lines) {
    total = saturating_add(total, slice.len());
    if (flushed < total) return Ok(flushed);
  }

  usize buffered = 0;
  for (const IoSlice& slice : slices.from(last + 1)) {
    if (slice.is_empty()) continue;
    const usize count = buffer_->write_to_buf(slice.as_slice());
    if (count == 0) break;
    buffered += count;
  }
  return Ok(flushed + buffered);
}

} // namespace vesk::alloc::io

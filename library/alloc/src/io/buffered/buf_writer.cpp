#include "alloc/src/io/buffered/buf_writer.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::alloc::io::detail {

using core::io::Error;

namespace {

// Removes the bytes the inner writer has accepted from the front of the
// buffer on every way out of flush_buf, unwinding included, so that none
// is written twice.
class WrittenGuard {
public:
  explicit WrittenGuard(vec::Vec<u8>& buf) : buf_(&buf) {}
  WrittenGuard(const WrittenGuard&) = delete;
  WrittenGuard& operator=(const WrittenGuard&) = delete;
  ~WrittenGuard() {
    if (written == 0) return;
    const usize rest = buf_->len() - written;
    if (rest != 0) __builtin_memmove(buf_->as_mut_ptr(), buf_->as_ptr() + written, rest);
    buf_->set_len(rest);
  }
  Slice<u8> remaining() const { return Slice<u8>(buf_->as_ptr() + written, buf_->len() - written); }
  bool done() const { return written >= buf_->len(); }

  usize written = 0;

private:
  vec::Vec<u8>* buf_;
};

usize saturating_add(usize a, usize b) {
  usize sum;
  return __builtin_add_overflow(a, b, &sum) ? static_cast<usize>(-1) : sum;
}

} // namespace

Result<void> WriteBuffer::flush_buf(core::io::Write& inner) {
  WrittenGuard guard(buf_);
  while (!guard.done()) {
    panicked_ = true;
    auto result = inner.write(guard.remaining());
    panicked_ = false;
    if (result.is_err()) {
      if (result.error().is_interrupted()) continue;
      return Err(result.release_error());
    }
    const usize count = result.value();
    if (count == 0) return Err(Error::from_static_message(core::io::WRITE_BUFFERED_DATA));
    if (count > guard.remaining().len()) [[unlikely]]
      core::io::detail::write_count_exceeds_input(Location::caller());
    guard.written += count;
  }
  return Ok();
}

Result<void> WriteBuffer::flush(core::io::Write& inner) {
  VESK_TRY(flush_buf(inner));
  return inner.flush();
}

Result<usize> WriteBuffer::write_cold(core::io::Write& inner, Slice<u8> data) {
  if (data.len() > spare_capacity()) VESK_TRY(flush_buf(inner));
  if (data.len() >= capacity()) return inner_write(inner, data);
  append(data);
  return Ok(data.len());
}

Result<void> WriteBuffer::write_all_cold(core::io::Write& inner, Slice<u8> data) {
  if (data.len() > spare_capacity()) VESK_TRY(flush_buf(inner));
  if (data.len() >= capacity()) {
    panicked_ = true;
    auto result = inner.write_all(data);
    panicked_ = false;
    return result;
  }
  append(data);
  return Ok();
}

Result<usize> WriteBuffer::write_vectored(core::io::Write& inner, Slice<IoSlice> slices) {
  if (inner.is_write_vectored()) {
    usize total = 0;
    for (const IoSlice& slice : slices) {
      total = saturating_add(total, slice.len());
      if (total > spare_capacity() && !buf_.is_empty()) VESK_TRY(flush_buf(inner));
      if (total >= capacity()) {
        panicked_ = true;
        auto result = inner.write_vectored(slices);
        panicked_ = false;
        return result;
      }
    }
    // Everything fits: the total is below the spare room.
    for (const IoSlice& slice : slices) append(slice.as_slice());
    return Ok(total);
  }

  // Without a native vectored path, one slice at a time: the first
  // non-empty one as a plain write, then each following one while it fits
  // whole, so the count never includes a byte that was not taken.
  usize index = 0;
  while (index < slices.len() && slices[index].is_empty()) ++index;
  if (index == slices.len()) return Ok(usize{0});
  const Slice<u8> first = slices[index].as_slice();
  usize total = VESK_TRY(write(inner, first));
  if (total < first.len()) return Ok(total);
  for (++index; index < slices.len(); ++index) {
    const Slice<u8> next = slices[index].as_slice();
    if (next.len() > spare_capacity()) break;
    append(next);
    total += next.len();
  }
  return Ok(total);
}

} // namespace vesk::alloc::io::detail

namespace vesk::core::fmt {

Result Display<alloc::io::WriterPanicked>::fmt(const alloc::io::WriterPanicked&, Formatter& f) {
  return f.write_str("BufWriter inner writer panicked, what data remains unwritten is not known");
}

Result Debug<alloc::io::WriterPanicked>::fmt(const alloc::io::WriterPanicked& e, Formatter& f) {
  return f.debug_struct_field1_finish(
      "WriterPanicked", "buffer",
      DebugRef(static_cast<const Arguments&>(format_args<"{}/{}">(e.buffer().len(), e.capacity()))));
}

} // namespace vesk::core::fmt

// SliceReader: a reader over borrowed bytes. Each read copies from the
// front and moves the front forward; fill_buf gives all that is left.
// Nothing allocates except the appends of read_to_end and read_to_string.
#pragma once

#include "alloc/src/io/buf_read.h"
#include "alloc/src/io/read.h"

namespace vesk::alloc::io {

class [[gnu::visibility("default")]] SliceReader final : public Read, public BufRead {
public:
  explicit SliceReader(Slice<u8> bytes) : remaining_(bytes) {}

  Result<usize> read(SliceMut<u8> bytes) override;
  Result<usize> read_vectored(Slice<IoSliceMut> slices) override;
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedBufCursor cursor) override;
  // Fails with "failed to fill whole buffer" when too few bytes are left;
  // they are consumed then.
  Result<void> read_exact(SliceMut<u8> bytes) override;
  // Appends everything left at once.
  Result<usize> read_to_end(vec::Vec<u8> & buf) override;

  Result<Slice<u8>> fill_buf() override { return Ok(remaining_); }
  void consume(usize amount) override {
    remaining_ = remaining_.from(amount < remaining_.len() ? amount : remaining_.len());
  }

  // The bytes not read yet.
  Slice<u8> remaining() const { return remaining_; }

private:
  // Copies up to `count` bytes to `out` and consumes them.
  usize take(u8 * out, usize count);

  Slice<u8> remaining_;
};

} // namespace vesk::alloc::io

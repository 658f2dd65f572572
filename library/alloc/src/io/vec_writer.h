// VecWriter: a growable byte vector as a writer. It borrows the vector;
// every write appends all its bytes (growing through the vector's ordinary
// amortized reservation, which panics or aborts when memory runs out) and
// reports the full count; a vectored write reserves the total once; flush
// does nothing.
#pragma once

#include "alloc/src/vec/vec.h"
#include "core/src/io/write.h"

namespace vesk::alloc::io {

class [[gnu::visibility("default")]] VecWriter final : public core::io::Write {
public:
  explicit VecWriter(vec::Vec<u8> & vec) : vec_(&vec) {}

  core::io::Result<usize> write(Slice<u8> bytes) override;
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override;
  bool is_write_vectored() const override { return true; }
  core::io::Result<void> flush() override { return Ok(); }
  core::io::Result<void> write_all(Slice<u8> bytes) override;

  vec::Vec<u8>& get_mut() const { return *vec_; }

private:
  vec::Vec<u8>* vec_;
};

} // namespace vesk::alloc::io

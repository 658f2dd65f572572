// Repeat: an endless stream of one byte. Every read fills its whole range;
// read_to_end and read_to_string never end (they fail only when memory
// runs out). Debug prints "Repeat { .. }".
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/fmt/formatter.h"

namespace vesk::alloc::io {

class [[gnu::visibility("default")]] Repeat final : public Read {
public:
  explicit Repeat(u8 byte) : byte_(byte) {}

  Result<usize> read(SliceMut<u8> bytes) override;
  Result<usize> read_vectored(Slice<IoSliceMut> slices) override;
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedBufCursor cursor) override;
  Result<void> read_exact(SliceMut<u8> bytes) override;

private:
  u8 byte_;
};

// The stream of `byte` forever.
inline Repeat repeat(u8 byte) { return Repeat(byte); }

} // namespace vesk::alloc::io

namespace vesk::core::fmt {
template <> struct Debug<alloc::io::Repeat> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::io::Repeat& repeat, Formatter& f);
};
} // namespace vesk::core::fmt

/*
 * Holds the out-of-line parts of the borrowed buffer: the panic its cursors raise when a count
 * exceeds the room left, and a Debug form that prints counts but not the bytes, which may be
 * undefined.
 */
#include "core/src/io/borrowed_buf.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::io::detail {

void read_count_exceeds_limit(const panic::Location& location) {
  panicking::panic("number of read bytes exceeds limit", location);
}

} // namespace vesk::core::io::detail

namespace vesk::core::fmt {

Result Debug<io::BorrowedBuf>::fmt(const io::BorrowedBuf& buf, Formatter& f) {
  const bool init = buf.is_init();
  const usize filled = buf.len();
  const usize capacity = buf.capacity();
  return f.debug_struct_field3_finish("BorrowedBuf", "init", init, "filled", filled, "capacity", capacity);
}

} // namespace vesk::core::fmt

/*
 * Keeps the panics of the inline advance code out of line and prints both view types through the
 * byte slice formatter.
 */
#include "core/src/io/io_slice.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::io::detail {

void advance_slice_failed(const panic::Location& location) {
  panicking::panic("advancing IoSlice beyond its length", location);
}
// Reached when the list runs out with bytes left: lengths 2 and 3 advanced by 6 leave 1.
void advance_slices_failed(const panic::Location& location) {
  panicking::panic("advancing io slices beyond their length", location);
}

} // namespace vesk::core::io::detail

namespace vesk::core::fmt {

Result Debug<io::IoSlice>::fmt(const io::IoSlice& slice, Formatter& f) {
  return Debug<Slice<u8>>::fmt(slice.as_slice(), f);
}
Result Debug<io::IoSliceMut>::fmt(const io::IoSliceMut& slice, Formatter& f) {
  return Debug<Slice<u8>>::fmt(slice.as_slice(), f);
}

} // namespace vesk::core::fmt

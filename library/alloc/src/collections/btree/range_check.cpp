/*
 * Raises the panics for malformed ordered map ranges, passing on the caller's location; neither
 * function compares any bounds itself.
 */
#include "alloc/src/collections/btree/map.h"

namespace vesk::alloc::collections::btree::detail {

void range_inverted(Location at) {
  core::panicking::panic("range start is greater than range end in an ordered map", at);
}

void range_empty_excluded(Location at) {
  core::panicking::panic("range start and end are equal and both excluded in an ordered map", at);
}

} // namespace vesk::alloc::collections::btree::detail

/*
 * Writes the two fixed texts for an ordered insertion's misplaced key.
 */
#include "alloc/src/collections/btree/unordered_key_error.h"

#include "core/src/str/str.h"

namespace vesk::core::fmt {

// The error parameter stays unnamed because the type has no contents to print; the formatter's
// result is passed straight back.
Result Display<alloc::collections::btree::UnorderedKeyError>::fmt(const alloc::collections::btree::UnorderedKeyError&,
                                                                  Formatter& f) {
  return f.write_str("key is not properly ordered relative to neighbors");
}

Result Debug<alloc::collections::btree::UnorderedKeyError>::fmt(const alloc::collections::btree::UnorderedKeyError&,
                                                                Formatter& f) {
  return f.write_str("UnorderedKeyError");
}

} // namespace vesk::core::fmt

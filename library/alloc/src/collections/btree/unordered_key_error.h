// UnorderedKeyError: an ordered insertion was given a key that does not
// sort between its would-be neighbours.
//
// Display: "key is not properly ordered relative to neighbors"; Debug:
// "UnorderedKeyError". A value without contents.
#pragma once

#include "core/src/fmt/formatter.h"

namespace vesk::alloc::collections::btree {

struct UnorderedKeyError {
  friend constexpr bool operator==(UnorderedKeyError, UnorderedKeyError) { return true; }
};

} // namespace vesk::alloc::collections::btree

namespace vesk::core::fmt {

template <> struct Display<alloc::collections::btree::UnorderedKeyError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::collections::btree::UnorderedKeyError& error,
                                                   Formatter& f);
};
template <> struct Debug<alloc::collections::btree::UnorderedKeyError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::collections::btree::UnorderedKeyError& error,
                                                   Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::collections::btree::UnorderedKeyError;
} // namespace vesk

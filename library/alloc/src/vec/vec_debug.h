// Debug of Vec<T>: the list of its elements, as for a slice.
#pragma once

#include "alloc/src/vec/vec.h"
#include "core/src/fmt/builders.h"

namespace vesk::core::fmt {

template <class T> struct Debug<alloc::vec::Vec<T>> {
  static Result fmt(const alloc::vec::Vec<T>& items, Formatter& f) requires Implements<Debug, T> {
    return Debug<slice::Slice<T>>::fmt(items.as_slice(), f);
  }
};

} // namespace vesk::core::fmt

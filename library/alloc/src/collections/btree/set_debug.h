// Debug of the ordered set: {a, b, c}.
#pragma once

#include "alloc/src/collections/btree/set.h"
#include "core/src/fmt/builders.h"

namespace vesk::core::fmt {

// Walks the set's iterator, which ends the loop with an empty result, and hands each element to a
// set builder whose `finish` yields the outcome; T itself needs Debug.
template <class T, class Ordering> struct Debug<alloc::collections::btree::BTreeSet<T, Ordering>> {
  static Result fmt(const alloc::collections::btree::BTreeSet<T, Ordering>& set,
                    Formatter& f) requires Implements<Debug, T> {
    DebugSet builder = f.debug_set();
    auto elements = set.iter();
    while (auto element = elements.next()) builder.entry(*element);
    return builder.finish();
  }
};

} // namespace vesk::core::fmt

// Debug of the ordered map and of its borrowing iterators and ranges.
//
//   map:       {1: "a", 2: "b"}
//   iterator:  [(1, "a"), (2, "b")]   (the entries it has not yet yielded)
#pragma once

#include "alloc/src/collections/btree/map.h"
#include "core/src/fmt/builders.h"

namespace vesk::core::fmt {

// The requires clause strips references and const from K and V, so an entry that holds references
// prints whenever the types referred to have a Debug.
template <class K, class V> struct Debug<alloc::collections::btree::KeyValue<K, V>> {
  static Result fmt(const alloc::collections::btree::KeyValue<K, V>& entry, Formatter& f) requires
      Implements<Debug, ::std::remove_cvref_t<K>> && Implements<Debug, ::std::remove_cvref_t<V>> {
    return f.debug_tuple_field2_finish("", DebugRef(entry.key), DebugRef(entry.value));
  }
};

// Entries reach the builder in the order map.iter() yields them, and the loop ends at the first
// empty result of next().
template <class K, class V, class Ordering> struct Debug<alloc::collections::btree::BTreeMap<K, V, Ordering>> {
  static Result fmt(const alloc::collections::btree::BTreeMap<K, V, Ordering>& map,
                    Formatter& f) requires Implements<Debug, K> && Implements<Debug, V> {
    DebugMap builder = f.debug_map();
    auto entries = map.iter();
    while (auto entry = entries.next()) builder.entry(entry->key, entry->value);
    return builder.finish();
  }
};

template <class K, class V, bool Mutable, bool Counted>
struct Debug<alloc::collections::btree::RawWalk<K, V, Mutable, Counted>> {
  // next() advances the walk, so the loop runs on a copy and printing leaves iter where it was.
  // After a walk over {1: "a", 2: "b"} has yielded its first entry, this prints [(2, "b")], and
  // printing again gives the same.
  static Result fmt(const alloc::collections::btree::RawWalk<K, V, Mutable, Counted>& iter,
                    Formatter& f) requires Implements<Debug, K> && Implements<Debug, V> {
    DebugList builder = f.debug_list();
    auto rest = iter;
    while (auto entry = rest.next()) builder.entry(*entry);
    return builder.finish();
  }
};

} // namespace vesk::core::fmt

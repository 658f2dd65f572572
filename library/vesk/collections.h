/// \file
/// vesk/collections.h: the ordered collections: BTreeMap, an ordered map from keys to values,
/// and BTreeSet, an ordered set, both kept in a B-tree of nodes of eleven
/// entries on the heap.
///
/// What a user gets, all in `vesk::collections`:
/// - BTreeMap<K, V, Ordering>: get/insert/remove, entries (also looked up by
///   a borrowed key), iteration from both ends (borrowing, mutable,
///   consuming, keys and values), `range` between two Bounds, cursors with
///   ordered insertion (UnorderedKeyError), pop_first/pop_last, retain,
///   extract_if, append, split_off, clone, equality and ordering, and `from`
///   a vector in one step;
/// - BTreeSet<T, Ordering>: the same over elements, with the lazy set
///   operations (union_with, intersection, difference,
///   symmetric_difference) and subset and disjointness tests;
/// - Bound, `included`, `excluded`, UNBOUNDED: the ends of a range;
/// - KeyValue: the (key, value) pair iterators yield, which structured
///   bindings take apart.
/// Orders are callables returning a three-way result; by default the key's
/// own `<=>`, byte-wise for text and platform strings. Node allocation
/// failure aborts through the allocation-failure handler; a key order that
/// is not a total order never corrupts memory.
#pragma once

#include "alloc/src/collections/bound.h"
#include "alloc/src/collections/btree/cursor.h"
#include "alloc/src/collections/btree/map.h"
#include "alloc/src/collections/btree/map_debug.h"
#include "alloc/src/collections/btree/ordering.h"
#include "alloc/src/collections/btree/set.h"
#include "alloc/src/collections/btree/unordered_key_error.h"

namespace vesk::collections {
using ::vesk::alloc::collections::Bound;
using ::vesk::alloc::collections::BoundKind;
using ::vesk::alloc::collections::excluded;
using ::vesk::alloc::collections::included;
using ::vesk::alloc::collections::TryReserveError;
using ::vesk::alloc::collections::UNBOUNDED;
using ::vesk::alloc::collections::btree::BTreeMap;
using ::vesk::alloc::collections::btree::BTreeSet;
using ::vesk::alloc::collections::btree::BytewiseOrdering;
using ::vesk::alloc::collections::btree::Cursor;
using ::vesk::alloc::collections::btree::CursorMut;
using ::vesk::alloc::collections::btree::DefaultOrdering;
using ::vesk::alloc::collections::btree::Entry;
using ::vesk::alloc::collections::btree::KeyValue;
using ::vesk::alloc::collections::btree::OccupiedEntry;
using ::vesk::alloc::collections::btree::UnorderedKeyError;
using ::vesk::alloc::collections::btree::VacantEntry;
} // namespace vesk::collections

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

/// \file
/// vesk/collections.h: the ordered map.
///
/// `BTreeMap<K, V>` keeps its entries in key order in nodes of eleven; it
/// owns its keys and values, moves (`clone()` is not built yet) and frees
/// every node when destroyed, also while a panic unwinds.
#pragma once

#include "alloc/src/collections/btree/map.h"
#include "alloc/src/collections/btree/map_debug.h"

namespace vesk::collections {
using ::vesk::alloc::collections::TryReserveError;
using ::vesk::alloc::collections::btree::BTreeMap;
using ::vesk::alloc::collections::btree::BytewiseOrdering;
using ::vesk::alloc::collections::btree::DefaultOrdering;
} // namespace vesk::collections

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

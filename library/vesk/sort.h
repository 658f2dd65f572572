/// \file
/// vesk/sort.h: sorting slices in place.
///
/// `sort` and `sort_by` are stable and allocate scratch space; `sort_unstable`
/// and `sort_unstable_by` allocate nothing. Element types must be trivially
/// relocatable (checked while compiling). A comparison that is not a total
/// order gives some permutation or panics; it never corrupts memory.
#pragma once

#include "alloc/src/slice/sort.h"
#include "core/src/slice/sort_unstable.h"

// `vesk::sort` is the function itself, so the concept's names gather in
// vesk::slice.
namespace vesk::slice {
using ::vesk::alloc::slice::sort;
using ::vesk::alloc::slice::sort_by;
using ::vesk::core::slice::sort_unstable;
using ::vesk::core::slice::sort_unstable_by;
} // namespace vesk::slice

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

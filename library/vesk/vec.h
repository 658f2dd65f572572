/// \file
/// vesk/vec.h: slices and the growable vector.
///
/// `Slice<T>` and `SliceMut<T>` borrow a run of elements (indexing and
/// `subslice` check their bounds and panic at the caller's line); `Vec<T>`
/// owns its elements in one heap block that grows by the library's rule.
/// Vectors move; `clone()` copies. `ops::Range{start, end}` is the half-open
/// range start..end, `ops::RangeInclusive` start..=end.
#pragma once

#include "alloc/src/collections/try_reserve_error.h"
#include "alloc/src/collections/try_reserve_error_debug.h"
#include "alloc/src/vec/vec.h"
#include "alloc/src/vec/vec_debug.h"
#include "core/src/ops/range.h"
#include "core/src/ops/range_debug.h"
#include "core/src/slice/slice.h"

namespace vesk::vec {
using ::vesk::alloc::collections::TryReserveError;
using ::vesk::alloc::vec::Vec;
using ::vesk::core::slice::Slice;
using ::vesk::core::slice::SliceMut;
} // namespace vesk::vec

namespace vesk::ops {
using ::vesk::core::ops::Range;
using ::vesk::core::ops::RangeInclusive;
} // namespace vesk::ops

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

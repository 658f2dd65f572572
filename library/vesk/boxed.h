/// \file
/// vesk/boxed.h: owning pointers.
///
/// `Box<T>` owns one heap value; `Rc<T>` shares one within a thread and
/// `Arc<T>` across threads, each with a `Weak` handle that does not keep the
/// value alive. All three move; `clone()` shares (Rc, Arc) or copies (Box).
/// A view type as the argument (`Box<Str>`, `Arc<Slice<T>>`) owns the viewed
/// elements in the same block.
#pragma once

#include "alloc/src/boxed/box.h"
#include "alloc/src/rc/rc.h"
#include "alloc/src/sync/arc.h"

namespace vesk::boxed {
using ::vesk::alloc::boxed::Box;
using ::vesk::alloc::rc::Rc;
using ::vesk::alloc::sync::Arc;
} // namespace vesk::boxed

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

// Arc<T> and sync::Weak<T>: a value shared by owners in any threads.
//
// The same block and the same operations as Rc (rc/rc.h: the strong count,
// the weak count, then the value or a view's elements), with the counts
// changed atomically, so owners may be cloned and dropped from several
// threads at once. The value itself is shared read-only; it must be safe to
// read from several threads.
//
// Orderings. Increments are relaxed: a new owner is made from an existing
// one, which already keeps the block alive. Every decrement releases, so
// that an owner's uses of the value happen before its destruction, and the
// owner that takes a count to 0 acquires before it destroys the value or
// frees the block. `get_mut` and `downgrade` agree through the weak count:
// the uniqueness check locks it (1 becomes the largest word) while it reads
// the strong count, and `downgrade` waits while it is locked, so no Weak can
// appear between the two reads. The counts seen by `strong_count` and
// `weak_count` are those at the time of the call; other threads may change
// them. Of several owners calling `into_inner` at once, exactly one gets
// the value.
//
// `clone()`, `downgrade()`, `Weak::clone()` and `Weak::upgrade()` panic
// "Arc counter overflow" (alloc::sync::panic_arc_overflow, with the caller's
// location) when a count has passed the largest isize: only leaked owners
// get there, and the check keeps the count from ever wrapping.
//
// Made from a box (`Arc<T>::from(box)`), from a view or a vector, written
// through `get_mut` (a shared slice too) and shown by `{:p}` as Rc is.
//
// Both are move-only; copying is `clone()`. A moved-from or consumed
// handle may only be destroyed or assigned to. A default Weak has no block
// and never upgrades. A value whose destructor may panic makes dropping the
// last strong owner potentially-throwing: the owners' weak reference still
// goes (so Weak handles stop upgrading and free the block), and the panic
// goes on. Debug and Display forward to the value; Debug of a
// Weak is "(Weak)".
//
// Arc and Rc are one template, rc/counted_ptr.h, over their counting
// policies; Arc's is sync/atomic_counting.h.
#pragma once

#include "alloc/src/rc/counted_ptr.h"
#include "alloc/src/sync/atomic_counting.h"

namespace vesk::alloc::sync {

template <class T> using Arc = rc::detail::CountedPtr<T, detail::AtomicCounting>;
template <class T> using Weak = rc::detail::CountedWeak<T, detail::AtomicCounting>;

} // namespace vesk::alloc::sync

namespace vesk {
using alloc::sync::Arc;
} // namespace vesk

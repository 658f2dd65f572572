// Rc<T> and rc::Weak<T>: a value shared by several owners of one thread.
//
// `Rc<T>::make(args...)` allocates one block (rc/counted_block.h: the
// strong count, the weak count, then the value) and constructs the value in
// it. `clone()` makes another strong owner; the value is destroyed once,
// when the last strong owner goes, and the block is freed once, when the
// last Weak goes too. A Weak (`downgrade()`) keeps the block but not the
// value: `upgrade()` gives a new strong owner while the value lives, and
// none afterwards. The counts are plain integers: neither type may be used
// by two threads (Arc is the shared form, sync/arc.h).
//
// Both are move-only; copying is `clone()`. A moved-from handle may only be
// destroyed or assigned to; so may one that a consuming operation
// (`try_unwrap`, `into_inner`) emptied. A default Weak has no block and
// never upgrades.
//
// Shared views. When the argument is a view type (boxed/unsized_view.h:
// Str, Slice<T>, CStr, Wtf8), the block holds a copy of the view's
// elements after the counts: `Rc<Str>::from(text)` (a String, CString or
// Vec converts to its view, so these copy too); `Rc<Slice<T>>::from` of a
// vector given as an rvalue moves its elements instead. Such an Rc gives
// out the view; the value operations (`make_mut`, `try_unwrap`,
// `into_inner`) are for single values only, and `get_mut` of a shared slice
// gives its elements for writing (a SliceMut) to the block's only owner.
//
// `Rc<T>::from(box)` moves a boxed value (or a boxed view's elements) into a
// new block, once, and frees the box's block. `{:p}` shows the value's
// address (`as_ptr`), the same for every owner of one block.
//
// The counts are not checked for wrapping, unlike Arc's: one thread would
// need 2^64 clones to get there.
//
// A value whose destructor may panic makes dropping the last strong owner
// potentially-throwing: the owners' weak reference still goes (so Weak
// handles stop upgrading and free the block), and the panic goes on.
//
// Debug and Display forward to the value; Debug of a Weak is "(Weak)".
//
// Rc and Arc are one template, rc/counted_ptr.h, over their counting
// policies; Rc's is rc/plain_counting.h.
#pragma once

#include "alloc/src/rc/counted_ptr.h"
#include "alloc/src/rc/plain_counting.h"

namespace vesk::alloc::rc {

template <class T> using Rc = detail::CountedPtr<T, detail::PlainCounting>;
template <class T> using Weak = detail::CountedWeak<T, detail::PlainCounting>;

} // namespace vesk::alloc::rc

namespace vesk {
using alloc::rc::Rc;
} // namespace vesk

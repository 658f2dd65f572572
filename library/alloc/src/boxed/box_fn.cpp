/*
 * Raises the panic shared by empty BoxFn and BoxFnOnce calls.
 */
#include "alloc/src/boxed/box_fn.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/str/str.h"

namespace vesk::alloc::boxed::detail {

// Must not return: both callers read the null table next.
void empty_box_fn_called() { core::panicking::panic("called an empty BoxFn", Location::caller()); }

} // namespace vesk::alloc::boxed::detail

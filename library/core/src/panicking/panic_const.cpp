/*
 * Defines one out-of-line reporter for each fixed panic message, covering arithmetic failures and
 * the resuming of finished coroutines and generators. A caller picks the function instead of
 * passing text, so a call site hands over only its Location, which goes on unchanged to the shared
 * panic entry.
 */
#include "core/src/panicking/panic_const.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::panicking::panic_const {

// In the body, `panic(...)` is a function call while `panic::Location` names the namespace,
// because lookup before `::` ignores functions. A misspelt name here still compiles, as a new
// function, and leaves the declared one undefined until link time.
#define VESK_PANIC_CONST(name, message)                                                                                \
  void name(const panic::Location& location) { panic(message, location); }

// Division and remainder have two entries each because they fail in two ways: a zero divisor, or a
// quotient that does not fit, as -128 / -1 = 128 in a signed 8-bit type.
VESK_PANIC_CONST(panic_const_add_overflow, "attempt to add with overflow")
VESK_PANIC_CONST(panic_const_sub_overflow, "attempt to subtract with overflow")
VESK_PANIC_CONST(panic_const_mul_overflow, "attempt to multiply with overflow")
VESK_PANIC_CONST(panic_const_div_overflow, "attempt to divide with overflow")
VESK_PANIC_CONST(panic_const_rem_overflow, "attempt to calculate the remainder with overflow")
VESK_PANIC_CONST(panic_const_neg_overflow, "attempt to negate with overflow")
VESK_PANIC_CONST(panic_const_shl_overflow, "attempt to shift left with overflow")
VESK_PANIC_CONST(panic_const_shr_overflow, "attempt to shift right with overflow")
VESK_PANIC_CONST(panic_const_div_by_zero, "attempt to divide by zero")
VESK_PANIC_CONST(panic_const_rem_by_zero, "attempt to calculate the remainder with a divisor of zero")

VESK_PANIC_CONST(panic_const_coroutine_resumed, "coroutine resumed after completion")
VESK_PANIC_CONST(panic_const_coroutine_resumed_panic, "coroutine resumed after panicking")
VESK_PANIC_CONST(panic_const_coroutine_resumed_drop, "coroutine resumed after async drop")
VESK_PANIC_CONST(panic_const_async_fn_resumed, "`async fn` resumed after completion")
VESK_PANIC_CONST(panic_const_async_fn_resumed_panic, "`async fn` resumed after panicking")
VESK_PANIC_CONST(panic_const_async_fn_resumed_drop, "`async fn` resumed after async drop")
VESK_PANIC_CONST(panic_const_async_gen_fn_resumed, "`async gen fn` resumed after completion")
VESK_PANIC_CONST(panic_const_async_gen_fn_resumed_panic, "`async gen fn` resumed after panicking")
VESK_PANIC_CONST(panic_const_async_gen_fn_resumed_drop, "`async gen fn` resumed after async drop")
VESK_PANIC_CONST(panic_const_gen_fn_none, "`gen fn` should just keep returning `None` after completion")
VESK_PANIC_CONST(panic_const_gen_fn_none_panic, "`gen fn` should just keep returning `None` after panicking")
VESK_PANIC_CONST(panic_const_gen_fn_none_drop, "`gen fn` resumed after async drop")

#undef VESK_PANIC_CONST

} // namespace vesk::core::panicking::panic_const

// The std side of a panic: the handler the core entries call, the hook
// dispatch with its abort rules, raising, and re-raising a caught payload.
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "alloc/src/panicking/payload.h"
#include "core/src/panic/location.h"
#include "std/src/panic/panic_hook_info.h"

namespace vesk::std::panicking {

// Counts the panic, reports it through the hook (or aborts by the rules of
// the counts), then unwinds, or aborts when it may not.
[[noreturn, gnu::visibility("default")]] void panic_with_hook(alloc::panicking::PanicPayload& payload,
                                                              const Location& location, bool may_unwind,
                                                              bool suppress_backtrace);

// A panic with a static string payload that downcasts to Str.
[[noreturn, gnu::visibility("default")]] void begin_panic(Str message, const Location& location = Location::caller());

// Re-raises a caught payload; no hook runs and nothing is printed.
[[noreturn, gnu::visibility("default")]] void resume_unwind(alloc::boxed::AnyBox payload);

// The default report.
[[gnu::visibility("default")]] void default_hook(const panic::PanicHookInfo& info);

} // namespace vesk::std::panicking

namespace __veskc {
// Starts unwinding with the payload; aborts when the unwinder refuses.
extern "C" [[noreturn, gnu::visibility("default")]] void vesk_panic(vesk::alloc::panicking::PanicPayload& payload);
} // namespace __veskc

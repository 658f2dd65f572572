#include "std/src/panic/catch_unwind.h"

#include "core/src/panicking/panicking.h"
#include "std/src/panicking/exception.h"
#include "std/src/panicking/panic_count.h"

// Returns 0 or 1 in %eax, which is a bool in %al.
extern "C" bool __vesk_try(vesk::std::panic::detail::CallFn call, void* data,
                           vesk::std::panic::detail::CatchFn on_catch);

namespace vesk::std::panic::detail {

// A tail call: no frame of its own between the caller and the catch point.
bool try_call(CallFn call, void* data, CatchFn on_catch) { return __vesk_try(call, data, on_catch); }

Payload take_caught_payload(void* exception) {
  Payload payload = __veskc::__vesk_panic_cleanup(exception).into_box();
  panicking::panic_count::decrease();
  return payload;
}

void cannot_unwind(void*, void*) { core::panicking::panic_cannot_unwind(); }

} // namespace vesk::std::panic::detail

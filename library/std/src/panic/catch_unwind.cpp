/*
 * Handlers for an exception reaching the catch point: one recovers its payload, the other panics.
 */
#include "std/src/panic/catch_unwind.h"

#include "core/src/panicking/panicking.h"
#include "std/src/panicking/exception.h"
#include "std/src/panicking/panic_count.h"

namespace vesk::std::panic::detail {

void catch_payload(void* catch_data, void* exception) {
  ::new (&static_cast<CaughtPayload*>(catch_data)->payload)
      Payload(__veskc::__vesk_panic_cleanup(exception).into_box());
  // Undoes the raise's increase; otherwise this thread's next panic would count 2 and default_hook
  // would treat it as nested.
  panicking::panic_count::decrease();
}

void cannot_unwind(void*, void*) { core::panicking::panic_cannot_unwind(); }

} // namespace vesk::std::panic::detail

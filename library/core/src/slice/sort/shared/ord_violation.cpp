#include "core/src/slice/sort/shared/ord_violation.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/str/str.h"

namespace vesk::core::slice::sort {

// The inconsistency is found deep inside a sort, far from any call of the
// program's, so the report names this place, as the library's other
// internal reports do.
void panic_on_ord_violation() {
  panicking::panic("user-provided comparison function does not correctly implement a total order",
                   panic::Location::caller());
}

} // namespace vesk::core::slice::sort

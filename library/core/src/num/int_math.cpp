/*
 * Raises ilog's panic out of line, once n has passed as positive but base is below 2.
 */
#include "core/src/num/int_math.h"

namespace vesk::core::num::detail {

void panic_for_small_log_base(const panic::Location& location) {
  panicking::panic("base of integer logarithm must be at least 2", location);
}

} // namespace vesk::core::num::detail

/*
 * Keeps the formatting of the bad radix out of line, so the parser templates' header need not
 * include the format_args machinery.
 */
#include "core/src/num/parse_int.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::num {

void from_ascii_bytes_radix_panic(u32 radix, const panic::Location& location) {
  panicking::panic_fmt(format_args<"from_ascii_bytes_radix: radix must lie in the range `[2, 36]` - found {}">(radix),
                       location);
}

} // namespace vesk::core::num

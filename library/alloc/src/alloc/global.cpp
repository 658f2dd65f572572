/*
 * Unpacks the failed layout for the exported handler, which never returns.
 */
#include "alloc/src/alloc/global.h"

namespace vesk::alloc::alloc {

void handle_alloc_error(Layout layout) { __veskc::__vesk_alloc_error_handler(layout.size, layout.align); }

} // namespace vesk::alloc::alloc

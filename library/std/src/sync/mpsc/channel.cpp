// The channels' out-of-line pieces: the handles' text form and the count
// overflow.
#include "core/src/fmt/builders.h"
#include "std/src/sync/mpsc/sender.h"
#include "std/src/sync/mpsc/shared.h"
#include "std/src/sys/pal/unix/abort.h"

namespace vesk::std::sync::mpsc::detail {

core::fmt::Result debug_handle(Str name, core::fmt::Formatter& f) {
  return f.debug_struct(name).finish_non_exhaustive();
}

void handle_count_overflow() { sys::pal::abort_internal(); }

} // namespace vesk::std::sync::mpsc::detail

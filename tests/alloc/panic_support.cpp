/*
 * Runs a type-erased callback where a panic aborts the process instead of unwinding.
 */
#include "alloc/panic_support.h"

#include "std/src/panic/catch_unwind.h"

namespace vesk::testing {

void abort_on_panic_erased(void (*call)(void* data), void* data) {
  vesk::std::panic::abort_on_unwind([&] { call(data); });
}

} // namespace vesk::testing

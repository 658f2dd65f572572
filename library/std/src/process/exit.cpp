/*
 * Ends the process, either through runtime cleanup followed by the exit gate, or by immediate
 * abort.
 */
#include "std/src/process/exit.h"

#include "std/src/rt/cleanup.h"
#include "std/src/sys/exit/exit.h"
#include "std/src/sys/pal/unix/abort.h"

namespace vesk::std::process {

void exit(i32 code) {
  rt::run_cleanup_or_abort();
  sys::exit::exit(code);
}

void abort() { sys::pal::abort_internal(); }

} // namespace vesk::std::process

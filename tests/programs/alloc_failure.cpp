// alloc_failure CASE: each case fails an allocation in its own way; the test
// compares standard error byte for byte and checks the death by SIGABRT.

#include "alloc/src/alloc/global.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "std/src/alloc/alloc.h"
#include "std/src/sys/stdio/raw_stderr.h"

#include <string.h>

// Under AddressSanitizer a request the allocator cannot serve must come back
// null, as it does from glibc, instead of stopping the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using namespace vesk;
namespace std_alloc = vesk::std::alloc;

// A byte size that passes the largest-object check but that no allocator
// can serve.
constexpr usize HUGE_ELEMENTS = (static_cast<usize>(PTRDIFF_MAX) - 4095) / 8;

void custom_hook(Layout layout) {
  vesk::std::sys::stdio::write_stderr(format_args<"custom hook: {} bytes at {}\n">(layout.size, layout.align));
}

int depth = 0;
// The default report, then a second failure while still inside the hook.
void failing_hook(Layout layout) {
  ++depth;
  std_alloc::default_alloc_error_hook(layout);
  if (depth == 1) alloc::alloc::handle_alloc_error(Layout{77, 1});
}

int run(const char* name) {
  if (strcmp(name, "handle_alloc_error") == 0) alloc::alloc::handle_alloc_error(Layout{1234, 8});
  if (strcmp(name, "vec_with_capacity") == 0) {
    Vec<u64> v = Vec<u64>::with_capacity(HUGE_ELEMENTS);
    return static_cast<int>(v.capacity()); // not reached
  }
  if (strcmp(name, "vec_reserve") == 0) {
    Vec<u64> v;
    v.push(1);
    v.reserve(HUGE_ELEMENTS);
    return static_cast<int>(v.capacity()); // not reached
  }
  if (strcmp(name, "failure_in_hook") == 0) {
    std_alloc::set_alloc_error_hook(failing_hook);
    alloc::alloc::handle_alloc_error(Layout{1000, 16});
  }
  if (strcmp(name, "custom_hook") == 0) {
    std_alloc::set_alloc_error_hook(custom_hook);
    alloc::alloc::handle_alloc_error(Layout{4096, 64});
  }
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return run(argv[1]);
}

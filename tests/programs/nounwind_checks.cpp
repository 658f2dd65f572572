// nounwind_checks CASE: one check that must not unwind, at a location of
// its own; the test compares standard error byte for byte and expects
// SIGABRT.

#include "core/src/panicking/nounwind_checks.h"
#include "core/src/panic/location.h"
#include "std/src/panic/catch_unwind.h"

#include <stdio.h>
#include <string.h>

namespace {

using namespace vesk;

constexpr u128 DEAD_BEEF = (static_cast<u128>(0xdead) << 64) | 0xbeef;

int run(const char* name) {
  if (strcmp(name, "null_pointer") == 0) core::panicking::panic_null_pointer_dereference({"checks.vsk", 11, 5});
  if (strcmp(name, "null_reference") == 0) core::panicking::panic_null_reference_constructed({"checks.vsk", 12, 7});
  if (strcmp(name, "misaligned") == 0)
    core::panicking::panic_misaligned_pointer_dereference(8, 0x7ffd1003, {"checks.vsk", 13, 9});
  if (strcmp(name, "misaligned_top") == 0)
    core::panicking::panic_misaligned_pointer_dereference(0x1000, ~usize{0}, {"checks.vsk", 14, 1});
  if (strcmp(name, "invalid_enum") == 0)
    core::panicking::panic_invalid_enum_construction(DEAD_BEEF, {"checks.vsk", 15, 2});
  if (strcmp(name, "invalid_enum_max") == 0)
    core::panicking::panic_invalid_enum_construction(~u128{0}, {"checks.vsk", 16, 3});
  if (strcmp(name, "invalid_enum_zero") == 0)
    core::panicking::panic_invalid_enum_construction(0, {"checks.vsk", 17, 4});
  // The location captured here: the line is written first, for the test.
  if (strcmp(name, "caller_location") == 0) {
    fprintf(stderr, "line %d\n", __LINE__ + 1);
    core::panicking::panic_misaligned_pointer_dereference(4, 0x2a, Location::caller());
  }
  if (strcmp(name, "inside_catch") == 0) {
    const auto caught = vesk::std::panic::catch_unwind([] {
      core::panicking::panic_null_pointer_dereference({"checks.vsk", 18, 1});
    });
    if (caught.is_err()) fputs("caught\n", stderr);
    return 3;
  }
  return 2;
}

} // namespace

int main(int argc, char** argv) { return argc == 2 ? run(argv[1]) : 2; }

// vesk/testing.h without a test framework: a plain program that exits 0
// when the helper catches, captures and restores as it says.

#include "vesk/testing.h"
#include "vesk/vec.h"

#include <stdio.h>
#include <string>

using namespace vesk::prelude;

namespace {

int failures = 0;

void check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

} // namespace

int main() {
  const Vec<int> empty;
  const int line = __LINE__ + 1;
  const vesk::testing::Caught caught = vesk::testing::catch_panic([&] { (void)empty.as_slice()[3]; });
  check(caught.panicked, "an out-of-bounds index panics");
  check(caught.message == "index out of bounds: the len is 0 but the index is 3", "the payload's text");
  check(caught.report_contains("tests/public/testing_without_gtest.cpp:" + std::to_string(line) + ":"),
        "the report names the caller's line");
  check(caught.report_contains("index out of bounds"), "the report carries the message");

  const vesk::testing::Caught calm = vesk::testing::catch_panic([] {});
  check(!calm.panicked && calm.message.empty() && calm.report.empty(), "a statement that does not panic");

  // Standard error is the real one again: this line is not captured.
  check(fprintf(stderr, "testing helper: %d failure(s)\n", failures) > 0, "standard error restored");
  return failures == 0 ? 0 : 1;
}

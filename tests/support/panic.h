// Expecting a panic in a test: the statement runs inside a catch point with
// standard error captured, so the test sees the report (location and
// message) and the payload, and the process goes on.
#pragma once

#include "alloc/src/string/string.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panic/panic_hook_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vesk::testing {

struct Caught {
  bool panicked = false;
  ::std::string message; // the payload's text
  ::std::string report;  // what the panic wrote to standard error
};

template <class F> Caught catch_panic(F&& statement) {
  ::testing::internal::CaptureStderr();
  auto result = vesk::std::panic::catch_unwind([&] { statement(); });
  Caught caught;
  caught.report = ::testing::internal::GetCapturedStderr();
  if (result.is_err()) {
    caught.panicked = true;
    const vesk::std::panic::Payload payload = result.release_error();
    const Str text = vesk::std::panic::payload_as_str(payload.as_ref());
    caught.message.assign(text.char_data(), text.len());
  }
  return caught;
}

} // namespace vesk::testing

// Expects `statement` to panic with a report that contains a match of
// `pattern` (a regular expression, as for EXPECT_DEATH).
#define VESK_EXPECT_PANIC(statement, pattern)                                                                  \
  do {                                                                                                          \
    const ::vesk::testing::Caught vesk_caught_ = ::vesk::testing::catch_panic([&] { (void)(statement); });      \
    EXPECT_TRUE(vesk_caught_.panicked) << #statement " did not panic";                                          \
    EXPECT_TRUE(::std::regex_search(vesk_caught_.report, ::std::regex(pattern)))                               \
        << #statement " reported:\n"                                                                            \
        << vesk_caught_.report;                                                                                 \
  } while (false)

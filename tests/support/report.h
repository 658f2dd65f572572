// Checking a reporter exactly: the panic's message byte for byte, and the
// report naming the file and line of the failing call (the column differs
// between compilers, so it is only required to be a number).
//
//   const Case cases[] = {{__LINE__, [] { (void)text.substr(2, 3); }, "..."}};
//   for (const Case& c : cases) EXPECT_TRUE(reported_at(c.line, c.run, c.message));
#pragma once

#include "support/panic.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::testing {

// One row of a reporter table: the call on the line `line` of the test file.
struct ReportCase {
  int line;
  void (*run)();
  ::std::string message;
};

inline bool all_digits(const ::std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Runs `statement` in a catch point; passes when it panicked with exactly
// `message` and its report reads "panicked at FILE:LINE:COLUMN:\nMESSAGE\n".
template <class F>
::testing::AssertionResult reported_at(const char* file, int line, F&& statement, const ::std::string& message) {
  const Caught caught = catch_panic(statement);
  const ::std::string where = ::std::string(file) + ":" + ::std::to_string(line);
  if (!caught.panicked) return ::testing::AssertionFailure() << where << ": did not panic";
  if (caught.message != message)
    return ::testing::AssertionFailure() << where << ": message\n[" << caught.message << "]\nexpected\n[" << message
                                         << "]";
  const ::std::string head = " panicked at " + where + ":";
  const auto at = caught.report.find(head);
  const auto column_end = at == ::std::string::npos ? at : caught.report.find(':', at + head.size());
  if (column_end == ::std::string::npos ||
      !all_digits(caught.report.substr(at + head.size(), column_end - at - head.size())) ||
      caught.report.compare(column_end, message.size() + 3, ":\n" + message + "\n") != 0)
    return ::testing::AssertionFailure() << where << ": report\n" << caught.report;
  return ::testing::AssertionSuccess();
}

} // namespace vesk::testing

// Expects every row of a ReportCase table to report as it says.
#define VESK_EXPECT_REPORTS(cases)                                                                                     \
  for (const ::vesk::testing::ReportCase& vesk_case_ : cases)                                                          \
  EXPECT_TRUE(::vesk::testing::reported_at(__FILE__, vesk_case_.line, vesk_case_.run, vesk_case_.message))

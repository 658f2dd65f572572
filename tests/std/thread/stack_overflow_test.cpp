// Stack-overflow detection, through tests/programs/stack_overflow_cases:
// the report and SIGABRT for an overflow on the main thread and on spawned
// threads, the default action for every other fault, and the handlers and
// alternate stacks of others left alone.

#include "support/child.h"

#include <gtest/gtest.h>

#include <regex>
#include <signal.h>
#include <string>
#include <vector>

namespace {

// The sanitizers' runtimes install SIGSEGV handlers of their own unless
// told not to, which would leave the library's set-up nothing to do.
const ::std::vector<::std::string> CHILD_ENV{
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0",
    "TSAN_OPTIONS=handle_segv=0:handle_sigbus=0",
};

vesk::testing::ChildResult run_case(const char* which) {
  return vesk::testing::run_program("stack_overflow_cases", {which}, &CHILD_ENV);
}

TEST(StackOverflow, OverflowIsReportedWithTheThreadsNameAndAborts) {
  struct Case {
    const char* which;
    const char* name;
  };
  const Case cases[] = {
      {"main_recursion", "main"},
      {"entry_recursion", "main"},
      {"spawned_unnamed", "<unknown>"},
      {"spawned_named", "deep"},
  };
  for (const Case& c : cases) {
    const auto result = run_case(c.which);
    EXPECT_TRUE(result.killed_by(SIGABRT)) << c.which << " status " << result.status << "\n" << result.err;
    const ::std::regex expected(::std::string("^\nthread '") + c.name +
                                "' \\([0-9]+\\) has overflowed its stack\n"
                                "fatal runtime error: stack overflow, aborting\n$");
    EXPECT_TRUE(::std::regex_match(result.err, expected)) << c.which << ":\n" << result.err;
  }
}

TEST(StackOverflow, OtherFaultsKeepTheirDefaultActionWithoutAMessage) {
  // A thread the library did not spawn has no alternate stack: the fault
  // cannot even run the handler. A null read is outside every guard
  // range; a sent SIGSEGV is raised again rather than swallowed.
  for (const char* which : {"raw_thread", "null_deref", "kill_segv"}) {
    const auto result = run_case(which);
    EXPECT_TRUE(result.killed_by(SIGSEGV)) << which << " status " << result.status;
    EXPECT_EQ(result.err, "") << which;
  }
}

TEST(StackOverflow, SetUpLeavesOthersHandlersAndStacksAndRegistersThreads) {
  struct Case {
    const char* which;
    const char* expected_tail;
  };
  const Case cases[] = {
      {"foreign_handlers", "kept"},
      {"foreign_altstack", "kept"},
      {"no_guard_page", "there is no guard page\n"},
      {"no_guard_page", "caught: there is no guard page"},
      {"registry", "ok"},
  };
  for (const Case& c : cases) {
    const auto result = run_case(c.which);
    EXPECT_TRUE(result.exited_with(0)) << c.which << " status " << result.status;
    EXPECT_NE(result.err.find(c.expected_tail), ::std::string::npos) << c.which << ":\n" << result.err;
  }
}

} // namespace

// The runtime entry, shut-down and the standard streams as whole processes:
// each case runs tests/programs/stdio_cases with its streams set up.

#include "support/child_stdio.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// Each case names only the settings it changes; the rest keep their
// defaults, which is what designated initializers are for.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using vesk::testing::run_stdio_program;
using vesk::testing::StdioResult;
using vesk::testing::StdioSetup;

StdioResult run(const ::std::vector<::std::string>& args, const StdioSetup& setup = {}) {
  return run_stdio_program("stdio_cases", args, setup);
}

TEST(StartUp, ClosedStandardDescriptorsAreFilledWithDevNull) {
  struct Case {
    const char* name;
    StdioSetup setup;
    const char* report_fd;
    ::std::string expected;
  };
  const Case cases[] = {
      // Descriptor 1 closed: it becomes /dev/null, inheritable, and the
      // program's first file gets 3; what is printed vanishes.
      {"stdout closed", {.close_stdout = true}, "2", "1:/dev/null:inherit\n"},
      // 0 and 2 closed: /dev/null is opened once, for 0, and 2 copies it.
      {"stdin and stderr closed", {.close_stdin = true, .close_stderr = true}, "1", "0:/dev/null:inherit\n"},
      // A descriptor limit of 2 makes poll refuse three entries; probing
      // each descriptor finds the closed 0 all the same.
      {"probing under a limit", {.close_stdin = true, .descriptor_limit = 2}, "2", "0:/dev/null:inherit\n"},
  };
  for (const Case& c : cases) {
#ifdef VESK_TEST_SANITIZER
    // The sanitizers' own start-up cannot run under a limit of 2 (it spins
    // on dup before main); the limit case is for the plain builds.
    if (c.setup.descriptor_limit >= 0) continue;
#endif
    const StdioResult result = run({"fds", c.report_fd}, c.setup);
    const ::std::string& report = ::std::string(c.report_fd) == "1" ? result.out : result.err;
    EXPECT_TRUE(result.exited_with(0)) << c.name << ": " << result.status << result.err;
    EXPECT_NE(report.find(c.expected), ::std::string::npos) << c.name << ":\n" << report;
    EXPECT_EQ(report.find(":closed:"), ::std::string::npos) << c.name << ":\n" << report;
    if (c.setup.descriptor_limit < 0) {
      EXPECT_NE(report.find("opened 3\n"), ::std::string::npos) << c.name << ":\n" << report;
    }
  }
  const StdioResult both = run({"fds", "1"}, {.close_stdin = true, .close_stderr = true});
  EXPECT_NE(both.out.find("2:/dev/null:inherit\n"), ::std::string::npos) << both.out;
  // poll reports an O_PATH descriptor as closed; the /dev/null opened for
  // it lands on 3 and is closed again, leaving 0 as it was and 3 free.
  const StdioResult o_path = run({"fds", "2"}, {.stdin_o_path = true});
  EXPECT_NE(o_path.err.find("0:/:"), ::std::string::npos) << o_path.err;
  EXPECT_NE(o_path.err.find("opened 3\n"), ::std::string::npos) << o_path.err;
  const StdioResult open = run({"fds", "2"});
  EXPECT_EQ(open.out, "printed\n") << "an open descriptor 1 is left alone";
}

TEST(StartUp, SigpipePolicies) {
  struct Case {
    const char* policy;
    int inherited;
    const char* disposition;
    bool killed;
  };
  const Case cases[] = {
      {"0", vesk::testing::CHILD_SIGPIPE_DEFAULT, "ignored", false}, // the default ignores it
      {"1", vesk::testing::CHILD_SIGPIPE_IGNORED, "ignored", false}, // inherited from the parent
      {"1", vesk::testing::CHILD_SIGPIPE_DEFAULT, "default", true},
      {"2", vesk::testing::CHILD_SIGPIPE_DEFAULT, "ignored", false},
      {"3", vesk::testing::CHILD_SIGPIPE_IGNORED, "default", true}, // the default action restored
  };
  for (const Case& c : cases) {
    const StdioResult result = run({"sigpipe", c.policy}, {.sigpipe = c.inherited});
    const ::std::string label = ::std::string("policy ") + c.policy + " inheriting " + ::std::to_string(c.inherited);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.disposition) << label;
    if (c.killed) {
      EXPECT_TRUE(result.killed_by(SIGPIPE)) << label << ": " << result.status;
    } else {
      EXPECT_TRUE(result.exited_with(0)) << label << ": " << result.status;
      EXPECT_NE(result.err.find("EPIPE\n"), ::std::string::npos) << label;
    }
  }
  const StdioResult bad = run({"bad_policy"});
  EXPECT_TRUE(bad.killed_by(SIGABRT));
  EXPECT_NE(bad.err.find("\ninternal error: entered unreachable code\n"), ::std::string::npos) << bad.err;
  EXPECT_TRUE(bad.err.ends_with("fatal runtime error: initialization or cleanup bug, aborting\n")) << bad.err;
}

TEST(Entry, ExitCodes) {
  EXPECT_TRUE(run({"return", "3"}).exited_with(3));
  // -1 sign-extended, and the process status keeps the low byte.
  EXPECT_TRUE(run({"return", "-1"}).exited_with(255));
  EXPECT_TRUE(run({"return", "0"}).exited_with(0));
}

TEST(Entry, PanickingMainReportsFlushesRunsDestructorsAndExits101) {
  const StdioResult result = run({"panic"});
  EXPECT_TRUE(result.exited_with(101)) << result.status;
  EXPECT_EQ(result.out, "partial 1") << "the shut-down flush writes the unterminated line";
  EXPECT_TRUE(::std::regex_search(result.err, ::std::regex("^\nthread 'main' \\([0-9]+\\) panicked at "
                                                           "tests/programs/stdio_cases.cpp:[0-9]+:[0-9]+:\n"
                                                           "main gave up\n")))
      << result.err;
  EXPECT_NE(result.err.find("destroyed guard\n"), ::std::string::npos) << result.err;
}

TEST(Entry, PayloadWhoseDropPanicsIsFatal) {
  const StdioResult result = run({"payload_drop"});
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
  EXPECT_TRUE(result.err.ends_with("the payload's destructor\nnote: run with `VESK_BACKTRACE=1` environment "
                                   "variable to display a backtrace\nfatal runtime error: drop of the panic "
                                   "payload panicked, aborting\n"))
      << result.err;
}

TEST(Exit, FlushesAndUsesTheCode) {
  const StdioResult result = run({"exit"});
  EXPECT_TRUE(result.exited_with(7)) << result.status;
  EXPECT_EQ(result.out, "unterminated");
}

TEST(Exit, TwoThreadsAtOnceGiveOneStatus) {
  for (int round = 0; round < 20; ++round) {
    const StdioResult result = run({"exit_race"});
    ASSERT_TRUE(result.exited_with(3) || result.exited_with(4)) << result.status << result.err;
  }
}

TEST(Exit, ExitHandlerThatExitsAgainAborts) {
  const StdioResult result = run({"exit_reentrant"});
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
  EXPECT_NE(result.err.find("\nstd::process::exit called re-entrantly\n"), ::std::string::npos) << result.err;
}

TEST(Exit, AbortLosesBufferedOutput) {
  const StdioResult result = run({"abort"});
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

TEST(Stdout, LineBufferedUntilTheShutDownFlushThenUnbuffered) {
  // _exit flushes nothing: the complete line was written, the rest waited.
  EXPECT_EQ(run({"unflushed"}).out, "line\n");
  // After the shut-down flush even a partial line is written at once.
  EXPECT_EQ(run({"after_cleanup"}).out, "buffered direct");
}

TEST(Stdout, TakeFdDetachesAfterWritingTheBuffer) {
  const StdioResult result = run({"take_fd"});
  EXPECT_TRUE(result.exited_with(0)) << result.status << result.err;
  EXPECT_EQ(result.out, "buffered detached\n") << "later prints go to /dev/null";
  EXPECT_EQ(result.err, "fd >= 3, cloexec\n");
}

TEST(Stdout, PrintingFailurePanicsWithTheError) {
  const StdioResult result = run({"print"}, {.stdout_broken_pipe = true});
  EXPECT_TRUE(result.exited_with(101)) << result.status << result.err;
  EXPECT_TRUE(
      ::std::regex_search(result.err, ::std::regex("panicked at library/std/src/io/stdio/print.cpp:[0-9]+:[0-9]+:\n"
                                                   "failed printing to stdout: Broken pipe \\(os error 32\\)\n")))
      << result.err;
}

TEST(Stdio, PrintFunctionsReachTheirStreams) {
  const StdioResult result = run({"print"});
  EXPECT_TRUE(result.exited_with(0));
  EXPECT_EQ(result.out, "text and   42\n");
  EXPECT_EQ(result.err, "to stderr\n");
}

TEST(Stdio, ClosedDescriptorsAreASinkAndAnEmptySource) {
  // Without the runtime entry nothing repairs the descriptors.
  const StdioResult printed = run({"bare_print"}, {.close_stdout = true});
  EXPECT_TRUE(printed.exited_with(0)) << printed.status << printed.err;
  EXPECT_EQ(printed.err, "printed\n");
  const StdioResult read = run({"bare_read"}, {.close_stdin = true});
  EXPECT_TRUE(read.exited_with(0)) << read.status << read.err;
  EXPECT_EQ(read.err, "0 0\n");
}

TEST(Stdin, ReadLineKeepsOnlyUtf8) {
  const StdioResult result = run({"read_line"}, {.input = "ab\n\xff\ncd"});
  EXPECT_EQ(result.out, "3 \"kept:ab\\n\"\nInvalidData \"kept:ab\\n\"\n2 \"kept:ab\\ncd\"\n") << result.err;
}

TEST(Stdin, CopyPassesTheBufferedBytesOfBothStreamsOnFirst) {
  // More than standard input's 8192-byte buffer, so that some of it is
  // still in the descriptor when the copy starts; every byte distinct
  // within a 251-byte period, so a piece lost or doubled shows.
  ::std::string rest(20000, '\0');
  for (size_t i = 0; i < rest.size(); ++i) rest[i] = static_cast<char>(i % 251);
  const StdioResult result = run({"copy_stdin"}, {.input = "first line\n" + rest});
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  EXPECT_TRUE(result.out == "head:" + rest) << "got " << result.out.size() << " bytes";
  EXPECT_EQ(result.err, "copied 20000\n");

  // With descriptor 1 closed the copy succeeds as every write there does.
  const StdioResult closed = run({"copy_stdin"}, {.input = "first line\n" + rest, .close_stdout = true});
  EXPECT_TRUE(closed.exited_with(0)) << closed.err;
  EXPECT_EQ(closed.err, "copied 20000\n");
}

TEST(Stdin, LinesStripEndingsAndReportBadLines) {
  const StdioResult result = run({"lines"}, {.input = "one\r\ntwo\n\xff\nthree"});
  EXPECT_EQ(result.out, "[one]\n[two]\nerror stream did not contain valid UTF-8\n[three]\n") << result.err;
}

} // namespace

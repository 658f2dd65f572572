// The default panic report byte for byte, as whole processes write it: the
// backtrace note by VESK_BACKTRACE, thread names and kernel thread ids,
// reports longer than the stack buffer, concurrent reports, and hooks that
// try to change the hook while panicking. Also the argument snapshot of a
// C++ program that never entered through the runtime's start-up.

#include "support/child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using vesk::testing::run_program;

const ::std::string NOTE = "note: run with `VESK_BACKTRACE=1` environment variable to display a backtrace\n";

// The process id the case printed first, and the rest of its output.
struct Output {
  ::std::string pid;
  ::std::string rest;
};
Output split_pid(const ::std::string& err) {
  static const ::std::regex first_line("^pid ([0-9]+)\n");
  ::std::smatch match;
  if (!::std::regex_search(err, match, first_line)) return {"?", err};
  return {match[1], match.suffix()};
}

::std::string report(const ::std::string& thread, const ::std::string& tid, const ::std::string& message) {
  return "\nthread '" + thread + "' (" + tid + ") panicked at report.vsk:5:9:\n" + message + "\n";
}

::std::vector<::std::string> env_with(const char* backtrace) {
  ::std::vector<::std::string> env{"PATH=/usr/bin:/bin"};
  if (backtrace != nullptr) env.push_back(::std::string("VESK_BACKTRACE=") + backtrace);
  return env;
}

// Only "full" and "0" are special; backtraces themselves are not printed
// yet, so every style but Off prints nothing after the message.
TEST(DefaultReport, TheNoteAppearsOnceAndOnlyWhenBacktracesAreOff) {
  const struct {
    const char* backtrace; // null: unset
    bool note;
  } cases[] = {{nullptr, true}, {"0", true}, {"full", false}, {"1", false},
               {"yes", false},  {"", false}, {"FULL", false}, {"\xFF", false}};
  for (const auto& c : cases) {
    const auto env = env_with(c.backtrace);
    const auto result = run_program("panic_report_cases", {"twice"}, &env);
    const Output out = split_pid(result.err);
    const ::std::string name = c.backtrace == nullptr ? "<unset>" : c.backtrace;
    EXPECT_TRUE(result.exited_with(0)) << name;
    EXPECT_EQ(out.rest, report("main", out.pid, "first") + (c.note ? NOTE : "") + report("main", out.pid, "second"))
        << "VESK_BACKTRACE=" << name;
  }
}

TEST(DefaultReport, AStyleSetInTheProgramOverridesTheEnvironment) {
  const auto env = env_with("full");
  const auto result = run_program("panic_report_cases", {"style_set_before_the_first_report"}, &env);
  const Output out = split_pid(result.err);
  EXPECT_EQ(out.rest, report("main", out.pid, "first") + NOTE);
}

TEST(DefaultReport, ASuppressedBacktraceAlsoSuppressesTheNote) {
  const auto env = env_with(nullptr);
  const auto result = run_program("panic_report_cases", {"suppressed"}, &env);
  const Output out = split_pid(result.err);
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
  EXPECT_EQ(out.rest, "\nthread 'main' (" + out.pid +
                          ") panicked at library/core/src/panicking/panicking.cpp:233:5:\nno trace\n"
                          "thread caused non-unwinding panic. aborting.\n");
}

// The main thread's kernel id is the process id; other threads have their
// own.
TEST(DefaultReport, NamesTheThreadAndItsKernelId) {
  const auto env = env_with(nullptr);
  const auto result = run_program("panic_report_cases", {"thread_names"}, &env);
  const Output out = split_pid(result.err);
  const ::std::regex shape(
      "\nthread 'main' \\(([0-9]+)\\) panicked at report\\.vsk:5:9:\nfrom main\n" +
      ::std::regex_replace(NOTE, ::std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      "\nthread 'worker' \\(([0-9]+)\\) panicked at report\\.vsk:5:9:\nfrom a named thread\n"
      "\nthread '<unnamed>' \\(([0-9]+)\\) panicked at report\\.vsk:5:9:\nfrom an unnamed thread\n");
  ::std::smatch ids;
  ASSERT_TRUE(::std::regex_match(out.rest, ids, shape)) << out.rest;
  EXPECT_EQ(ids[1], out.pid);
  EXPECT_NE(ids[2], out.pid);
  EXPECT_NE(ids[3], out.pid);
}

// The first line is formatted in a 512-byte stack buffer; a longer one is
// written piece by piece and must still arrive whole.
TEST(DefaultReport, AReportLongerThanTheStackBufferIsComplete) {
  const auto env = env_with("0");
  const auto result = run_program("panic_report_cases", {"long_message"}, &env);
  const Output out = split_pid(result.err);
  EXPECT_EQ(out.rest, report("main", out.pid, "start" + ::std::string(2000, 'm') + "end") + NOTE);
}

// Six threads panic five times each with 700-byte messages, each report
// written in several pieces: under the backtrace lock none interleaves
// with another.
TEST(DefaultReport, ConcurrentReportsNeverInterleave) {
  const auto env = env_with(nullptr);
  const auto result = run_program("panic_report_cases", {"concurrent"}, &env);
  ::std::string rest = split_pid(result.err).rest;
  const size_t note = rest.find(NOTE);
  ASSERT_NE(note, ::std::string::npos);
  rest.erase(note, NOTE.size());
  EXPECT_EQ(rest.find(NOTE), ::std::string::npos) << "the note is printed once";

  static const ::std::regex one("\nthread '<unnamed>' \\([0-9]+\\) panicked at report\\.vsk:5:9:\n([a-f])\\1{699}\n");
  ::std::map<char, int> per_thread;
  size_t covered = 0;
  for (auto it = ::std::sregex_iterator(rest.begin(), rest.end(), one); it != ::std::sregex_iterator(); ++it) {
    EXPECT_EQ(static_cast<size_t>(it->position()), covered) << "bytes between reports";
    covered = static_cast<size_t>(it->position() + it->length());
    ++per_thread[it->str(1)[0]];
  }
  EXPECT_EQ(covered, rest.size()) << rest;
  EXPECT_EQ(per_thread, (::std::map<char, int>{{'a', 5}, {'b', 5}, {'c', 5}, {'d', 5}, {'e', 5}, {'f', 5}}));
}

// A hook runs on a panicking thread: changing the hook from there panics
// (reported at the library's own line), and that panic inside the hook
// aborts instead of waiting on the lock the hook itself holds.
TEST(HookRules, ChangingTheHookFromAHookAborts) {
  const auto env = env_with(nullptr);
  for (const char* name : {"set_hook_from_hook", "take_hook_from_hook"}) {
    const auto result = run_program("panic_report_cases", {name}, &env);
    EXPECT_TRUE(result.killed_by(SIGABRT)) << name << ": status " << result.status;
    EXPECT_TRUE(::std::regex_match(split_pid(result.err).rest,
                                   ::std::regex("panicked at library/std/src/panicking/hook\\.cpp:[0-9]+:[0-9]+:\n"
                                                "cannot modify the panic hook from a panicking thread\n"
                                                "thread panicked while processing panic\\. aborting\\.\n")))
        << name << ":\n"
        << result.err;
  }
}

// The program is plain C++: the arguments come from the library's load-time
// initializer. ArgsOs yields an argument that is not UTF-8; Args panics on
// it at the caller's line.
TEST(ProcessArgs, RecordedAtLoadTimeWithInvalidUtf8Panicking) {
  const auto env = env_with(nullptr);
  const auto result =
      run_program("panic_report_cases", {"args", "plain", "two words", "caf\xC3\xA9", "bad\xFF", "after"}, &env);
  const Output out = split_pid(result.err);
  const ::std::string listed =
      "ArgsOs { inner: [\"args\", \"plain\", \"two words\", \"café\", \"bad\\xff\", \"after\"] }\n";
  ASSERT_EQ(out.rest.substr(0, listed.size()), listed);
  EXPECT_TRUE(::std::regex_search(out.rest.substr(listed.size()),
                                  ::std::regex("^\nthread 'main' \\([0-9]+\\) panicked at "
                                               "tests/programs/panic_report_cases\\.cpp:[0-9]+:[0-9]+:\n"
                                               "called `Result::unwrap\\(\\)` on an `Err` value: \"bad\\\\xff\"\n")))
      << out.rest;
}

} // namespace

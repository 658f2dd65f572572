// The standard streams inside one process: output capture, printing from
// inside a print, the handles' text forms, and standard output's buffer.

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/io/stdio/output_capture.h"
#include "std/src/io/stdio/print.h"
#include "std/src/io/stdio/stderr.h"
#include "std/src/io/stdio/stdin.h"
#include "std/src/io/stdio/stdout.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <stdio.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace vesk;
namespace io = vesk::std::io;

::std::string text_of(const io::LocalStream& sink) {
  // The sink arrives const but `lock()` is called on a non-const mutex, so the const is cast away;
  // the bytes are just read. The calling thread must not already hold this lock.
  auto& shared = const_cast<vesk::std::sync::poison::Mutex<alloc::vec::Vec<u8>>&>(*sink);
  auto locked = shared.lock();
  // A panic while formatting into the sink poisons it; the bytes stay.
  auto guard = locked.is_ok() ? locked.release_value() : locked.release_error().into_inner();
  // The copy is made by length while `guard` still holds the lock, so zero bytes survive and no
  // writer can change the buffer midway.
  return ::std::string(reinterpret_cast<const char*>(guard->as_slice().data()), guard->len());
}

// This thread's capture for the test's duration.
class Capture {
public:
  // The slot receives a clone and `sink_` keeps its own handle to the same buffer, which is how
  // `text()` can read while the capture stays installed.
  Capture() : sink_(io::LocalStream::make()) { previous_ = io::set_output_capture(sink_.clone()); }
  // Putting the earlier sink back lets captures nest, provided they end in reverse order and on
  // the thread that created them.
  ~Capture() { (void)io::set_output_capture(::std::move(previous_)); }
  ::std::string text() const { return text_of(sink_); }

private:
  io::LocalStream sink_;
  Option<io::LocalStream> previous_;
};

// Descriptor 1 redirected into a memory file while alive.
class CapturedStdout {
public:
  // Members initialise in declaration order, so descriptor 1 is duplicated before `dup2`
  // overwrites it; otherwise the destructor would have nothing to restore. The redirection affects
  // the whole process, other threads included.
  CapturedStdout() : file_(::memfd_create("stdout", MFD_CLOEXEC)), saved_(::dup(1)) { ::dup2(file_, 1); }
  ~CapturedStdout() {
    ::dup2(saved_, 1);
    ::close(saved_);
    ::close(file_);
  }
  ::std::string text() const {
    ::std::string all;
    char buffer[4096];
    for (off_t at = 0;;) {
      // Descriptor 1 shares this file's offset after `dup2`. Reading at an explicit position
      // leaves that offset alone, so later prints still append where the last one stopped.
      const ssize_t got = ::pread(file_, buffer, sizeof buffer, at);
      // Zero means end of file; an error also ends the loop and returns what was read so far.
      if (got <= 0) return all;
      all.append(buffer, static_cast<size_t>(got));
      at += got;
    }
  }

private:
  int file_, saved_;
};

TEST(OutputCapture, TakesThisThreadsPrintsAndPanicReport) {
  Capture capture;
  io::print<"one {}">(1);
  io::println<", two">();
  io::eprintln<"to stderr">();
  io::attempt_print_to_stderr(format_args<"attempted\n">());
  const auto caught = vesk::testing::catch_panic([] { core::panicking::panic("captured panic", Location::caller()); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(caught.report, "") << "nothing reaches descriptor 2";
  const ::std::string text = capture.text();
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
  // What follows the thread's opening quote varies and is left out.
  EXPECT_EQ(text.rfind("one 1, two\nto stderr\nattempted\n\nthread '", 0), 0u) << text;
  EXPECT_NE(text.find("stdio_test.cpp:"), ::std::string::npos) << text;
  EXPECT_NE(text.find(":\ncaptured panic\n"), ::std::string::npos) << text;

  // Another thread prints to the real stream.
  CapturedStdout real;
  ::std::thread other([] { io::println<"from another thread">(); });
  // Joining first ensures the other thread's print has finished before the file is read.
  other.join();
  EXPECT_EQ(real.text(), "from another thread\n");
  EXPECT_EQ(capture.text().find("another"), ::std::string::npos);
}

TEST(OutputCapture, SetReturnsThePreviousSink) {
  auto first = io::LocalStream::make();
  auto second = io::LocalStream::make();
  const Option<io::LocalStream> before = io::set_output_capture(first.clone());
  Option<io::LocalStream> replaced = io::set_output_capture(second.clone());
  ASSERT_TRUE(replaced.is_some());
  // Addresses are compared, not contents: both sinks are empty, so equal text would not show which
  // one came back.
  EXPECT_EQ(&**replaced, &*first);
  const Option<io::LocalStream> last = io::set_output_capture(None);
  ASSERT_TRUE(last.is_some());
  EXPECT_EQ(&**last, &*second);
  // The flag is expected to stay set even though the slot was just emptied, so it cannot tell
  // whether a sink is installed now.
  EXPECT_TRUE(io::OUTPUT_CAPTURE_USED.load());
  (void)io::set_output_capture(Option<io::LocalStream>(before.is_some() ? Option<io::LocalStream>((*before).clone())
                                                                        : Option<io::LocalStream>()));
}

// A Display that prints while it is being printed.
struct Nested {};
struct Panicky {};

} // namespace

// A specialisation must be declared in a namespace enclosing the template, hence the break in the
// unnamed namespace.
template <> struct vesk::core::fmt::Display<Nested> {
  static Result fmt(const Nested&, Formatter& f) {
    // This runs before anything is handed to the formatter, so "inner" is printed while the outer
    // print is still under way.
    vesk::std::io::println<"inner">();
    return f.write_str("outer");
  }
};
template <> struct vesk::core::fmt::Display<Panicky> {
  static Result fmt(const Panicky&, Formatter&) {
    vesk::core::panicking::panic("formatting failed", Location::caller());
  }
};

namespace {

TEST(OutputCapture, PrintWhileFormattingGoesToTheRealStream) {
  CapturedStdout real;
  Capture capture;
  // The sink is out of its slot while the argument is formatted, so the nested print finds none
  // and goes to descriptor 1, while the outer text still lands in the sink.
  io::println<"{}">(Nested{});
  EXPECT_EQ(capture.text(), "outer\n");
  EXPECT_EQ(real.text(), "inner\n");
}

// Regression: the sink must go back into the slot when the formatting
// panics, or the thread's later prints escape the capture.
TEST(OutputCapture, SinkStaysInstalledWhenFormattingPanics) {
  Capture capture;
  const auto caught = vesk::testing::catch_panic([] { io::print<"{}">(Panicky{}); });
  EXPECT_TRUE(caught.panicked);
  io::print<"after">();
  // Just the ending is checked, because text from the panic may come before it.
  EXPECT_TRUE(capture.text().ends_with("after")) << capture.text();
}

// Regression: the report of a panic raised while the thread holds its own
// sink's lock waited for that lock for ever; it goes to descriptor 2.
TEST(OutputCapture, PanicWhileHoldingTheSinkReportsToStderr) {
  auto sink = io::LocalStream::make();
  const Option<io::LocalStream> before = io::set_output_capture(sink.clone());
  auto& shared = const_cast<vesk::std::sync::poison::Mutex<alloc::vec::Vec<u8>>&>(*sink);
  const auto caught = vesk::testing::catch_panic([&] {
    // `held` is destroyed by the unwinding, after the report has been made. The lock is therefore
    // still taken during the report, yet free again when `text_of` asks for it below.
    auto held = shared.lock();
    core::panicking::panic("while holding the sink", Location::caller());
  });
  EXPECT_TRUE(caught.panicked);
  EXPECT_TRUE(caught.report_contains("while holding the sink")) << caught.report;
  const Option<io::LocalStream> mine = io::set_output_capture(None);
  EXPECT_TRUE(mine.is_some()) << "the sink is back in its slot";
  EXPECT_EQ(text_of(sink), "");
  (void)before;
}

TEST(Stdout, PrintingFromInsideAPrintDoesNotDeadlock) {
  CapturedStdout real;
  {
    auto lock = io::stdout().lock();
    // This thread now takes the lock a second time, and a third inside `Nested`. The placeholder
    // comes first in the format, so no outer text precedes "inner" in the expected output.
    io::println<"{} and more">(Nested{});
    (void)lock.write_all(Slice<u8>(reinterpret_cast<const u8*>("held\n"), 5));
    // Locking again while `lock` is alive checks re-entry once more, and the flush pushes buffered
    // bytes to the file before it is read.
    auto again = io::stdout().lock();
    (void)again.flush();
  }
  EXPECT_EQ(real.text(), "inner\nouter and more\nheld\n");
}

// Threads printing at once: every line arrives whole (one print is one
// lock hold), and none is lost.
TEST(Stdout, ConcurrentPrintsNeverInterleave) {
  constexpr int THREADS = 8, LINES = 300;
  CapturedStdout real;
  {
    ::std::vector<::std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < LINES; ++i) io::println<"thread {} line {:>4} {:-<20}|">(t, i, Str(""));
      });
    for (auto& thread : threads) thread.join();
    (void)io::stdout().flush();
  }
  const ::std::string text = real.text();
  int counts[THREADS] = {};
  usize start = 0;
  while (start < text.size()) {
    const usize end = text.find('\n', start);
    // A last line without its newline stops the test here; otherwise `end + 1` would wrap to 0 and
    // the loop would start over.
    ASSERT_NE(end, ::std::string::npos);
    const ::std::string line = text.substr(start, end - start);
    int t = -1, i = -1;
    char tail[32] = {};
    // `%d` skips the spaces that pad the line number, and `%31s` leaves room in `tail` for the
    // terminator.
    ASSERT_EQ(::sscanf(line.c_str(), "thread %d line %d %31s", &t, &i, tail), 3) << line;
    // This has to stop the test, since `t` indexes `counts` next.
    ASSERT_TRUE(t >= 0 && t < THREADS) << line;
    EXPECT_EQ(::std::string(tail), ::std::string(20, '-') + "|") << line;
    EXPECT_EQ(i, counts[t]++) << "lines of one thread keep their order";
    start = end + 1;
  }
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(counts[t], LINES);
}

TEST(Stdio, HandlesAndLocksHaveOpaqueDebugForms) {
  vesk::testing::StringSink sink;
  (void)core::fmt::write(sink, format_args<"{:?} {:?} {:?}">(io::stdout(), io::stderr(), io::stdin()));
  {
    auto out = io::stdout().lock();
    auto err = io::stderr().lock();
    // All three locks are held together while the text goes to a separate sink, so showing a lock
    // does not depend on writing to its stream.
    auto in = io::stdin().lock();
    (void)core::fmt::write(sink, format_args<" {:?} {:?} {:?}">(out, err, in));
  }
  EXPECT_EQ(sink.out, "Stdout { .. } Stderr { .. } Stdin { .. } StdoutLock { .. } StderrLock { .. } StdinLock { .. }");
}

} // namespace

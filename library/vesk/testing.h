/// \file
/// vesk/testing.h: testing code that is meant to panic.
///
///     const vesk::testing::Caught caught = vesk::testing::catch_panic([&] { (void)list.as_slice()[9]; });
///     assert(caught.panicked && caught.report_contains("index out of bounds"));
///
/// `catch_panic(statement)` runs the statement inside a catch point with
/// standard error (descriptor 2) captured in a memory file, and returns
/// whether it panicked, the payload's text and the report the panic wrote
/// (the thread line with the caller's file and line, then the message). The
/// process goes on either way. It works with any test framework or none;
/// with GoogleTest included first, `VESK_EXPECT_PANIC(statement, pattern)`
/// checks both in one line (the pattern is a regular expression searched in
/// the report).
///
/// Do not let a panic reach a framework's own `catch (...)`: to C++ a panic
/// is a foreign exception, and swallowing one ends the process. The capture
/// swaps descriptor 2 for the statement's duration, so run such tests on one
/// thread at a time.
#pragma once

#include "vesk/panic.h"
#include "vesk/str.h"

#include <regex>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace vesk::testing {

struct Caught {
  bool panicked = false;
  ::std::string message; // the payload's text
  ::std::string report;  // what the panic wrote to standard error

  bool report_contains(const ::std::string& text) const { return report.find(text) != ::std::string::npos; }
};

namespace detail {
// Descriptor 2 redirected into a memory file until destroyed; what was
// written is read back by `take`. If the file cannot be made, nothing is
// captured and the report goes to the real standard error.
class CapturedStderr {
public:
  CapturedStderr() : file_(::memfd_create("vesk-captured-stderr", MFD_CLOEXEC)), saved_(-1) {
    if (file_ < 0) return;
    saved_ = ::dup(2);
    if (saved_ < 0 || ::dup2(file_, 2) < 0) restore();
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  ~CapturedStderr() {
    restore();
    if (file_ >= 0) ::close(file_);
  }
  ::std::string take() {
    restore();
    ::std::string out;
    if (file_ < 0) return out;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(file_, buffer, sizeof buffer, at);
      if (got <= 0) break;
      out.append(buffer, static_cast<usize>(got));
      at += got;
    }
    return out;
  }

private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  int file_;
  int saved_;
};
} // namespace detail

template <class F> Caught catch_panic(F&& statement) {
  detail::CapturedStderr capture;
  auto result = ::vesk::panic::catch_unwind([&] { statement(); });
  Caught caught;
  caught.report = capture.take();
  if (result.is_err()) {
    caught.panicked = true;
    const ::vesk::panic::Payload payload = result.release_error();
    const Str text = ::vesk::panic::payload_as_str(payload.as_ref());
    caught.message.assign(text.char_data(), text.len());
  }
  return caught;
}

} // namespace vesk::testing

#if defined(EXPECT_TRUE)
// Expects `statement` to panic with a report that contains a match of
// `pattern` (a regular expression, as for EXPECT_DEATH).
#define VESK_EXPECT_PANIC(statement, pattern)                                                                          \
  do {                                                                                                                 \
    const ::vesk::testing::Caught vesk_caught_ = ::vesk::testing::catch_panic([&] { (void)(statement); });             \
    EXPECT_TRUE(vesk_caught_.panicked) << #statement " did not panic";                                                 \
    EXPECT_TRUE(::std::regex_search(vesk_caught_.report, ::std::regex(pattern))) << #statement " reported:\n"          \
                                                                                 << vesk_caught_.report;               \
  } while (false)
#endif

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

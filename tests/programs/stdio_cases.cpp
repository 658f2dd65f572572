// stdio_cases CASE [ARG]: one start-up, shut-down or standard-stream case
// per run. Most enter through the runtime (vesk::rt::run_main); the test
// sets the streams up, then checks the status and both outputs.

#include "core/src/panicking/panicking.h"
#include "vesk/io_copy.h"
#include "vesk/panic.h"
#include "vesk/rt.h"
#include "vesk/stdio.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <utility>

namespace {

using namespace vesk::prelude;
namespace io = vesk::io;

// Runs one start-up, shut-down or stream scenario per process and exposes the result through
// descriptors and the exit status. `main` handles the cases without the runtime and the invalid
// policy itself, and passes the rest to `run` inside `run_main`. Cases that must report
// independently of the library's streams write with `dprintf`. This helper panics and never
// returns, so callers need no code after it.
[[noreturn]] void fail(const char* message) {
  vesk::core::panicking::panic(Str::from_utf8_unchecked(message, ::strlen(message)), vesk::Location::caller());
}

// Each standard descriptor as "N:<target>:<cloexec|inherit>", then the
// number the next opened file gets, all on descriptor `report`.
int describe_descriptors(int report) {
  for (int fd = 0; fd <= 2; ++fd) {
    char link[64], target[256];
    ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // `readlink` adds no terminator, so one byte is held back for it. A failure gives -1, which
    // becomes an empty string.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    target[length < 0 ? 0 : length] = '\0';
    // A closed descriptor gives -1, in which every bit is set; the `flags >= 0` test below keeps
    // that from reading as cloexec. Closed standard input prints "0:closed:inherit".
    const int flags = ::fcntl(fd, F_GETFD);
    ::dprintf(report, "%d:%s:%s\n", fd, flags < 0 ? "closed" : target,
              flags >= 0 && (flags & FD_CLOEXEC) ? "cloexec" : "inherit");
  }
  // `open` returns the lowest free number, so a result below 3 means a standard descriptor was
  // left closed.
  const int opened = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  ::dprintf(report, "opened %d\n", opened);
  // What was printed reaches descriptor 1 (or vanishes into /dev/null).
  println<"printed">();
  return 0;
}

int sigpipe_case() {
  struct sigaction current;
  ::sigaction(SIGPIPE, nullptr, &current);
  ::dprintf(2, "%s\n", current.sa_handler == SIG_IGN ? "ignored" : current.sa_handler == SIG_DFL ? "default" : "other");
  int fds[2];
  if (::pipe(fds) != 0) return 2;
  ::close(fds[0]);
  // With the read end closed, this write raises SIGPIPE. Under the default action the process dies
  // here and the second line never appears; when the signal is ignored, the call fails with EPIPE.
  const ssize_t written = ::write(fds[1], "x", 1);
  ::dprintf(2, "%s\n", written < 0 && errno == EPIPE ? "EPIPE" : "written");
  return 0;
}

// Leaves a trace only if its destructor runs, which shows whether the stack was unwound.
struct Loud {
  const char* name;
  ~Loud() { ::dprintf(2, "destroyed %s\n", name); }
};

// A payload whose destructor panics.
struct Bomb {
  bool armed = true;
  Bomb() = default;
  // Disarms the source, so that moving `Bomb{}` into the payload box leaves one armed object and
  // the temporary dies quietly.
  Bomb(Bomb&& other) noexcept : armed(::std::exchange(other.armed, false)) {}
  // Destructors are noexcept by default, and a panic leaving one would then end in
  // `std::terminate`.
  ~Bomb() noexcept(false) {
    if (armed) fail("the payload's destructor");
  }
};

void* exit_with(void* code) { vesk::process::exit(static_cast<int>(reinterpret_cast<intptr_t>(code))); }

void exit_again() { vesk::process::exit(9); }

int run(int argc, char** argv) {
  const char* name = argv[1];
  // A missing ARG becomes "", which `atoi` turns into 0.
  const char* arg = argc > 2 ? argv[2] : "";
  if (::strcmp(name, "fds") == 0) return describe_descriptors(::atoi(arg));
  if (::strcmp(name, "sigpipe") == 0) return sigpipe_case();
  if (::strcmp(name, "return") == 0) return ::atoi(arg);
  if (::strcmp(name, "panic") == 0) {
    Loud guard{"guard"};
    // No newline follows, so the case shows what becomes of an unfinished line when main panics.
    print<"partial {}">(1);
    fail("main gave up");
  }
  if (::strcmp(name, "payload_drop") == 0) vesk::panic::resume_unwind(vesk::alloc::boxed::AnyBox::make(Bomb{}));
  if (::strcmp(name, "exit") == 0) {
    print<"unterminated">();
    vesk::process::exit(7);
  }
  if (::strcmp(name, "exit_race") == 0) {
    pthread_t threads[2];
    ::pthread_create(&threads[0], nullptr, exit_with, reinterpret_cast<void*>(intptr_t{3}));
    ::pthread_create(&threads[1], nullptr, exit_with, reinterpret_cast<void*>(intptr_t{4}));
    ::pthread_join(threads[0], nullptr);
    ::pthread_join(threads[1], nullptr);
    // Reached only if both exit calls came back; the statuses 3, 4 and 5 tell the outcomes apart.
    return 5;
  }
  if (::strcmp(name, "exit_reentrant") == 0) {
    ::atexit(exit_again);
    // If this runs the registered handler, `exit_again` asks for a second exit from inside the
    // first, with 9 against 0 to show which status wins.
    vesk::process::exit(0);
  }
  if (::strcmp(name, "abort") == 0) {
    print<"lost">();
    vesk::process::abort();
  }
  if (::strcmp(name, "after_cleanup") == 0) {
    print<"buffered ">();
    vesk::rt::cleanup();
    // Unbuffered now: this reaches the descriptor before _exit, which
    // flushes nothing.
    print<"direct">();
    ::_exit(0);
  }
  if (::strcmp(name, "unflushed") == 0) {
    // One call with a newline in the middle, so the output shows separately what happens to the
    // finished line and to the tail.
    print<"line\nrest">();
    ::_exit(0);
  }
  if (::strcmp(name, "take_fd") == 0) {
    print<"buffered ">();
    // The text above has no newline, so it may still be waiting in the buffer when the descriptor
    // is detached.
    auto taken = io::stdout().take_fd();
    if (taken.is_err()) return 2;
    const vesk::io::OwnedFd fd = ::std::move(taken).release_value();
    const int flags = ::fcntl(fd.as_raw_fd(), F_GETFD);
    ::dprintf(2, "fd %s, %s\n", fd.as_raw_fd() >= 3 ? ">= 3" : "< 3", (flags & FD_CLOEXEC) ? "cloexec" : "inherit");
    println<"into /dev/null">();
    (void)!::write(fd.as_raw_fd(), "detached\n", 9);
    return 0;
  }
  if (::strcmp(name, "read_line") == 0) {
    // The same string goes to all three reads without being cleared, so each printed line shows
    // what a read added to or kept of the earlier text. A count of 99 stands for a failed read.
    String line = String::from("kept:");
    const auto first = io::stdin().read_line(line);
    println<"{:?} {:?}">(first.is_ok() ? first.value() : usize{99}, line);
    const auto second = io::stdin().read_line(line);
    // Prints only on an error; a second read that succeeds shows up as a missing line.
    if (second.is_err()) println<"{:?} {:?}">(second.error().kind(), line);
    const auto third = io::stdin().read_line(line);
    println<"{:?} {:?}">(third.is_ok() ? third.value() : usize{99}, line);
    return 0;
  }
  if (::strcmp(name, "lines") == 0) {
    auto lines = io::stdin().lines();
    for (auto line = lines.next(); line.is_some(); line = lines.next()) {
      // An error item does not end the loop; only an empty `next()` does, so lines after a bad one
      // are still shown.
      if (line->is_ok())
        println<"[{}]">(line->value());
      else
        println<"error {}">(line->error());
    }
    return 0;
  }
  if (::strcmp(name, "copy_stdin") == 0) {
    // Reading the first line fills standard input's buffer with more;
    // "head:" waits in standard output's. The copy must pass both on
    // before the kernel moves the rest of descriptor 0 to descriptor 1.
    auto in = io::stdin().lock();
    String line;
    if (in.read_line(line).is_err()) return 2;
    auto out = io::stdout().lock();
    // Printing while `out` holds the lock relies on the same thread being let in again.
    print<"head:">();
    const auto copied = io::copy(in, out);
    if (copied.is_err()) {
      eprintln<"error {}">(copied.error());
      return 1;
    }
    // The count goes to standard error to stay out of the copied bytes.
    eprintln<"copied {}">(copied.value());
    return 0;
  }
  if (::strcmp(name, "print") == 0) {
    // Width 4 pads 42 to "  42".
    println<"{} and {:>4}">(Str("text"), 42);
    eprintln<"to {}">(Str("stderr"));
    return 0;
  }
  // Panics instead of returning 2, which other cases use for failed set-up.
  fail("no such case");
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Without the runtime: the streams as a foreign main gets them.
  if (::strcmp(argv[1], "bare_print") == 0) {
    for (int i = 0; i < 100; ++i) println<"line {} to a closed descriptor">(i);
    // Reached only if none of the hundred prints ended the process, and sent to standard error
    // because standard output is closed.
    eprintln<"printed">();
    return 0;
  }
  if (::strcmp(argv[1], "bare_read") == 0) {
    u8 byte[4];
    const auto got = io::stdin().read(SliceMut<u8>(byte, 4));
    String all;
    // Continues after the bytes already taken: ten bytes of input with a full first read print "4
    // 6".
    const auto rest = io::stdin().read_to_string(all);
    eprintln<"{:?} {:?}">(got.is_ok() ? got.value() : usize{99}, rest.is_ok() ? rest.value() : usize{99});
    return 0;
  }
  if (::strcmp(argv[1], "bad_policy") == 0)
    return vesk::rt::run_main(
        argc, argv, [] { return 0; }, static_cast<vesk::rt::SigPipe>(9));
  vesk::rt::SigPipe policy = vesk::rt::SigPipe::Default;
  // Parsed here and not in `run`, because the policy is an argument of `run_main` and must be
  // known before the runtime starts.
  if (::strcmp(argv[1], "sigpipe") == 0) policy = static_cast<vesk::rt::SigPipe>(::atoi(argv[2]));
  return vesk::rt::run_main(
      argc, argv, [&] { return run(argc, argv); }, policy);
}

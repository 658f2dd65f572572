// Runs a helper program from tests/programs as a child process with its
// standard streams set up as a test asks: input given, descriptors closed,
// standard output a pipe nobody reads, SIGPIPE ignored or not, a low
// descriptor limit. Collects standard output and standard error (from
// memory files, so the child never blocks on them) and the wait status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vesk::testing {

struct StdioSetup {
  ::std::string input;             // standard input's contents
  bool close_stdin = false;        // start with descriptor 0 closed
  bool close_stdout = false;       // ... 1 closed
  bool close_stderr = false;       // ... 2 closed
  bool stdin_o_path = false;       // descriptor 0 an O_PATH descriptor of "/"
  bool stdout_broken_pipe = false; // descriptor 1 a pipe whose reader is gone
  int sigpipe = -1;                // SIG_IGN or SIG_DFL before exec; -1 leaves it
  long descriptor_limit = -1;      // RLIMIT_NOFILE before exec; -1 leaves it
};

struct StdioResult {
  int status = -1;
  ::std::string out;
  ::std::string err;
  bool killed_by(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
  bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

namespace detail {
inline ::std::string read_file(int fd) {
  ::std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return text;
}
} // namespace detail

inline StdioResult run_stdio_program(const ::std::string& program, const ::std::vector<::std::string>& args,
                                     const StdioSetup& setup = {}) {
  const ::std::string path = ::std::string(VESK_TEST_PROGRAMS_DIR) + "/" + program;
  ::std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const ::std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const int in = ::memfd_create("vesk-child-in", MFD_CLOEXEC);
  const int out = ::memfd_create("vesk-child-out", MFD_CLOEXEC);
  const int err = ::memfd_create("vesk-child-err", MFD_CLOEXEC);
  StdioResult result;
  if (in < 0 || out < 0 || err < 0) return result;
  if (!setup.input.empty() && ::pwrite(in, setup.input.data(), setup.input.size(), 0) < 0) return result;
  int broken[2] = {-1, -1};
  if (setup.stdout_broken_pipe) {
    if (::pipe2(broken, O_CLOEXEC) != 0) return result;
    // No reader from the start, so the child's first write already fails.
    ::close(broken[0]);
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::dup2(in, 0);
    ::dup2(setup.stdout_broken_pipe ? broken[1] : out, 1);
    ::dup2(err, 2);
    // Only the standard descriptors go to the program: whatever the test
    // runner leaked would take the numbers the cases count on.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (setup.close_stdin) ::close(0);
    if (setup.stdin_o_path) {
      ::close(0);
      ::open("/", O_PATH);
    }
    if (setup.close_stdout) ::close(1);
    if (setup.close_stderr) ::close(2);
    if (setup.sigpipe != -1) ::signal(SIGPIPE, setup.sigpipe == 0 ? SIG_DFL : SIG_IGN);
    if (setup.descriptor_limit >= 0) {
      const struct rlimit limit = {static_cast<rlim_t>(setup.descriptor_limit),
                                   static_cast<rlim_t>(setup.descriptor_limit)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (setup.stdout_broken_pipe) ::close(broken[1]);
  if (pid > 0) ::waitpid(pid, &result.status, 0);
  result.out = detail::read_file(out);
  result.err = detail::read_file(err);
  ::close(in);
  ::close(out);
  ::close(err);
  return result;
}

// The values of StdioSetup::sigpipe.
inline constexpr int CHILD_SIGPIPE_DEFAULT = 0;
inline constexpr int CHILD_SIGPIPE_IGNORED = 1;

} // namespace vesk::testing

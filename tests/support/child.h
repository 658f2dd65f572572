// Runs a helper program from tests/programs as a child process and collects
// what it wrote to standard error and how it ended.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vesk::testing {

struct ChildResult {
  int status = 0;
  ::std::string err;
  bool killed_by(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
  bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs `program` (a name under the test programs directory) with `args`;
// `env` entries ("NAME=value") replace the whole environment when given.
inline ChildResult run_program(const ::std::string& program, const ::std::vector<::std::string>& args,
                               const ::std::vector<::std::string>* env = nullptr) {
  const ::std::string path = ::std::string(VESK_TEST_PROGRAMS_DIR) + "/" + program;
  ::std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const ::std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::std::vector<char*> envp;
  if (env != nullptr) {
    for (const ::std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {-1, "pipe failed"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  ChildResult result;
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    result.status = -1;
    result.err = "spawn failed";
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.err.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  ::waitpid(pid, &result.status, 0);
  return result;
}

} // namespace vesk::testing

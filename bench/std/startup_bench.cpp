// Start-up and shut-down of an empty program, whole-process timing: a
// program entering through lang_start_internal (bench/std/programs/
// empty_vesk.c, a C main as generated code would be) against an empty C main, and against the same empty main linked
// with libvesk.so but not entering through it (what loading the library costs by itself). Each iteration spawns the
// program and waits for it.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

void spawn_and_wait(benchmark::State& state, const char* name) {
  const ::std::string path = ::std::string(VESK_BENCH_PROGRAMS_DIR) + "/" + name;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) ::abort();
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ::abort();
  }
}

void startup_vesk(benchmark::State& state) { spawn_and_wait(state, "bench_empty_vesk"); }
void startup_c_main(benchmark::State& state) { spawn_and_wait(state, "bench_empty_c"); }
void startup_c_main_linked(benchmark::State& state) { spawn_and_wait(state, "bench_empty_c_linked"); }

BENCHMARK(startup_vesk)->Name("startup_empty/vesk")->UseRealTime();
BENCHMARK(startup_c_main)->Name("startup_empty/c_main")->UseRealTime();
BENCHMARK(startup_c_main_linked)->Name("startup_empty/c_main_linked")->UseRealTime();

} // namespace

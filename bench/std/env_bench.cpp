// Reading one environment variable: var (the read lock, glibc's getenv and
// a checked copy into a String) against getenv and a copy of the value
// into a heap block of its own (strlen, malloc, memcpy, free), which is what
// a program must do to keep a value that a later setenv may free; and
// against the same copy into a std::string, as a C++ program would write
// it. var_os is the same read without the UTF-8 check.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include "std/src/env/vars.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace vesk::bench {
namespace {

constexpr char NAME[] = "VESK_BENCH_ENV_VALUE";
constexpr const char* VALUE = "/home/someone/.local/share/vesk/bin";

bool set_up() { return ::setenv(NAME, VALUE, 1) == 0; }

void env_var_vesk(benchmark::State& state) {
  if (!set_up()) state.SkipWithError("setenv failed");
  for (auto _ : state) {
    auto value = vesk::std::env::var(NAME);
    benchmark::DoNotOptimize(value.value().as_str().data());
  }
}

void env_var_os_vesk(benchmark::State& state) {
  if (!set_up()) state.SkipWithError("setenv failed");
  for (auto _ : state) {
    Option<OsString> value = vesk::std::env::var_os(NAME);
    benchmark::DoNotOptimize(value->as_bytes().data());
  }
}

void env_var_getenv_copy(benchmark::State& state) {
  if (!set_up()) state.SkipWithError("setenv failed");
  for (auto _ : state) {
    const char* found = ::getenv(NAME);
    const size_t length = ::strlen(found);
    char* copy = static_cast<char*>(::malloc(length));
    ::memcpy(copy, found, length);
    benchmark::DoNotOptimize(copy);
    ::free(copy);
  }
}

// What a C++ program would write: the value kept in a std::string.
void env_var_std_string(benchmark::State& state) {
  if (!set_up()) state.SkipWithError("setenv failed");
  for (auto _ : state) {
    const char* found = ::getenv(NAME);
    ::std::string copy = found != nullptr ? found : "";
    benchmark::DoNotOptimize(copy.data());
  }
}

::std::string check_env() {
  if (!set_up()) return "setenv failed";
  auto value = vesk::std::env::var(NAME);
  if (value.is_err()) return "var found nothing";
  const ::std::string ours(value.value().as_str().char_data(), value.value().len());
  if (ours != ::getenv(NAME)) return quoted(ours) + " vs " + quoted(::getenv(NAME));
  return "";
}

[[maybe_unused]] const bool registered = register_check("env", check_env);

BENCHMARK(env_var_vesk)->Name("env_var/vesk");
BENCHMARK(env_var_getenv_copy)->Name("env_var/getenv_copy");
BENCHMARK(env_var_std_string)->Name("env_var/std_string");
BENCHMARK(env_var_os_vesk)->Name("env_var_os/vesk");
BENCHMARK(env_var_getenv_copy)->Name("env_var_os/getenv_copy");

} // namespace
} // namespace vesk::bench

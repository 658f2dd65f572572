// available_parallelism (the affinity mask lowered to the cgroup quota,
// recomputed on every call) against a bare sched_getaffinity.
#include "std/src/thread/available_parallelism.h"

#include <benchmark/benchmark.h>

#include <sched.h>

namespace vesk::bench {
namespace {

void available_parallelism_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vesk::std::thread::available_parallelism());
}
void available_parallelism_sched_getaffinity(benchmark::State& state) {
  for (auto _ : state) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    benchmark::DoNotOptimize(::sched_getaffinity(0, sizeof mask, &mask));
    benchmark::DoNotOptimize(CPU_COUNT(&mask));
  }
}
BENCHMARK(available_parallelism_vesk)->Name("available_parallelism/vesk");
BENCHMARK(available_parallelism_sched_getaffinity)->Name("available_parallelism/sched_getaffinity");

} // namespace
} // namespace vesk::bench

// The benchmark program: checks that every variant of every group produces
// the same output, then runs Google Benchmark.
#include "support/check.h"

#include <benchmark/benchmark.h>

#include <cstdio>

int main(int argc, char** argv) {
  bool agreed = true;
  for (const vesk::bench::Check& check : vesk::bench::checks()) {
    const std::string mismatch = check.run();
    if (!mismatch.empty()) {
      std::fprintf(stderr, "check %s failed: %s\n", check.name, mismatch.c_str());
      agreed = false;
    }
  }
  if (!agreed) {
    std::fprintf(stderr, "the variants disagree: nothing measured\n");
    return 1;
  }
  std::fprintf(stderr, "outputs agree in %zu groups\n", vesk::bench::checks().size());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

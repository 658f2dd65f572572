// Hash keys through hashmap_random_keys against one getrandom call of the
// same 16 bytes; and a cached feature query against the compiler runtime's.
#include "core/src/arch/detect/cache.h"
#include "std/src/random/random.h"

#include <benchmark/benchmark.h>

#include <sys/random.h>

namespace vesk::bench {
namespace {

void hash_keys_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vesk::std::random::hashmap_random_keys());
}
void hash_keys_getrandom(benchmark::State& state) {
  for (auto _ : state) {
    unsigned char bytes[16];
    benchmark::DoNotOptimize(::getrandom(bytes, sizeof bytes, GRND_INSECURE));
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(hash_keys_vesk)->Name("hash_keys/vesk");
BENCHMARK(hash_keys_getrandom)->Name("hash_keys/getrandom");

void feature_query_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::arch::detect::is_detected(core::arch::detect::Feature::avx2));
}
void feature_query_builtin(benchmark::State& state) {
  __builtin_cpu_init();
  for (auto _ : state) benchmark::DoNotOptimize(__builtin_cpu_supports("avx2"));
}
BENCHMARK(feature_query_vesk)->Name("feature_query/vesk");
BENCHMARK(feature_query_builtin)->Name("feature_query/cpu_supports");

} // namespace
} // namespace vesk::bench

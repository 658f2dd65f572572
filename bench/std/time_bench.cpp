// Reading the monotonic clock through Instant::now against clock_gettime
// itself; and the Debug text of a Duration at three decimals against
// snprintf("%.3fms") of the same span in milliseconds.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"
#include "support/sink.h"

#include "core/src/fmt/format_args.h"
#include "core/src/time/duration.h"
#include "std/src/time/instant.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

void instant_now_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vesk::std::time::Instant::now());
}
void instant_now_clock_gettime(benchmark::State& state) {
  for (auto _ : state) {
    struct timespec t;
    benchmark::DoNotOptimize(::clock_gettime(CLOCK_MONOTONIC, &t));
    benchmark::DoNotOptimize(t);
  }
}

// Spans between 1 ms and 1 s (so the unit is milliseconds), none a tie at
// the third decimal: snprintf rounds the binary value of nanos / 1e6, which
// lies on either side of a decimal tie.
const ::std::vector<u32>& spans() {
  static const ::std::vector<u32> values = [] {
    ::std::vector<u32> out;
    u64 state = 0x9E3779B97F4A7C15u;
    while (out.size() < 256) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const u32 nanos = 1'000'000 + static_cast<u32>((state >> 33) % 999'000'000);
      if (nanos % 1'000 != 500) out.push_back(nanos);
    }
    return out;
  }();
  return values;
}

void duration_debug_vesk(benchmark::State& state) {
  FixedSink sink;
  const ::std::vector<u32>& values = spans();
  for (auto _ : state) {
    for (const u32 nanos : values) {
      sink.reset();
      const Duration d = Duration::from_nanos(nanos);
      benchmark::DoNotOptimize(core::fmt::write(sink, format_args<"{:.3?}">(d)).is_ok());
      benchmark::DoNotOptimize(sink.bytes);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
void duration_debug_snprintf(benchmark::State& state) {
  char buffer[FixedSink::CAPACITY];
  const ::std::vector<u32>& values = spans();
  for (auto _ : state) {
    for (const u32 nanos : values) {
      benchmark::DoNotOptimize(::std::snprintf(buffer, sizeof buffer, "%.3fms", nanos / 1e6));
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

::std::string check_time() {
  FixedSink sink;
  for (const u32 nanos : spans()) {
    sink.reset();
    if (core::fmt::write(sink, format_args<"{:.3?}">(Duration::from_nanos(nanos))).is_err()) return "sink failed";
    char buffer[64];
    ::std::snprintf(buffer, sizeof buffer, "%.3fms", nanos / 1e6);
    if (sink.view() != buffer) return quoted(sink.view()) + " vs " + quoted(buffer);
  }
  const vesk::std::time::Instant before = vesk::std::time::Instant::now();
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  const vesk::std::time::Instant after = vesk::std::time::Instant::now();
  const auto reading = vesk::std::time::Instant::from_timespec({t.tv_sec, static_cast<u32>(t.tv_nsec)});
  if (reading < before || reading > after) return "Instant::now is not the monotonic clock";
  return "";
}

[[maybe_unused]] const bool registered = register_check("time", check_time);

BENCHMARK(instant_now_vesk)->Name("instant_now/vesk");
BENCHMARK(instant_now_clock_gettime)->Name("instant_now/clock_gettime");
BENCHMARK(duration_debug_vesk)->Name("duration_debug/vesk");
BENCHMARK(duration_debug_snprintf)->Name("duration_debug/snprintf");

} // namespace
} // namespace vesk::bench

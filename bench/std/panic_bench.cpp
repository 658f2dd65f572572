// A panic raised and caught through ten frames that each run a destructor,
// against a C++ throw and catch of an exception carrying a string through
// the same frames; and a call through the catch point that does not panic,
// against the plain call.
//
// The panic is raised with resume_unwind, the panic that runs no hook, so
// that the time is the unwinding's and not the report's; its payload is a
// boxed static string, as the C++ exception carries its message.
#include "alloc/src/boxed/any_box.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panicking.h"
#include "support/check.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace vesk::bench {
namespace {

constexpr int DEPTH = 10;

struct Counted {
  int* dropped;
  ~Counted() { ++*dropped; }
};

enum class Raise { Panic, Throw };

// Every path that returns recurses: the others end in a panic, which g++
// counts as infinite recursion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
template <Raise How> [[gnu::noinline]] int descend(int depth, int* dropped) {
  Counted guard{dropped};
  if (depth > 0) return descend<How>(depth - 1, dropped) + 1;
  if constexpr (How == Raise::Panic)
    vesk::std::panicking::resume_unwind(alloc::boxed::AnyBox::make(Str("the message")));
  else
    throw ::std::runtime_error("the message");
}
#pragma GCC diagnostic pop

int panic_and_catch() {
  int dropped = 0;
  auto result = vesk::std::panic::catch_unwind([&] { return descend<Raise::Panic>(DEPTH - 1, &dropped); });
  benchmark::DoNotOptimize(result.is_err());
  return dropped;
}

int throw_and_catch() {
  int dropped = 0;
  try {
    benchmark::DoNotOptimize(descend<Raise::Throw>(DEPTH - 1, &dropped));
  } catch (const ::std::runtime_error& error) {
    benchmark::DoNotOptimize(error.what());
  }
  return dropped;
}

void panic_catch_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(panic_and_catch());
}
void panic_catch_cpp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(throw_and_catch());
}

[[gnu::noinline]] int work(int x) {
  benchmark::DoNotOptimize(x);
  return x + 1;
}

void catch_point_vesk(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    auto result = vesk::std::panic::catch_unwind([&] { return work(x); });
    x = result.value();
  }
  benchmark::DoNotOptimize(x);
}
void catch_point_direct(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) x = work(x);
  benchmark::DoNotOptimize(x);
}

::std::string check_panic() {
  const int panicked = panic_and_catch();
  const int thrown = throw_and_catch();
  if (panicked != DEPTH || thrown != DEPTH)
    return "destructors run: panic " + ::std::to_string(panicked) + ", throw " + ::std::to_string(thrown);
  return "";
}

[[maybe_unused]] const bool registered = register_check("panics", check_panic);

BENCHMARK(panic_catch_vesk)->Name("panic_catch/vesk");
BENCHMARK(panic_catch_cpp)->Name("panic_catch/cpp_throw");
BENCHMARK(catch_point_vesk)->Name("catch_point/vesk");
BENCHMARK(catch_point_direct)->Name("catch_point/direct_call");

} // namespace
} // namespace vesk::bench

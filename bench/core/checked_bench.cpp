// Overflow-checked arithmetic in a summing loop: our checked_add and
// checked_mul (Option results) and strict_add (a panic on overflow) against
// the compiler's __builtin_add_overflow and __builtin_mul_overflow written
// by hand.
//
// Each iteration sums 4096 values (i64, and u64 products of pairs) that
// never overflow, so every variant runs the whole loop and reports the same
// total; the check at each step must stay a flag test. The values come
// through a barrier, so the loop is not folded while compiling. Time per
// element is reported through items_per_second.
//
// The results are held in plain (not const) locals: g++ 12 keeps the flag
// of a const optional in a register and tests it a second time at every
// step (std::optional the same), where a non-const one folds into the
// overflow jump.
#include "core/src/num/int_arith.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize COUNT = 4096;

struct Inputs {
  std::vector<i64> terms;   // |term| < 2^40: no sum of 4096 overflows
  std::vector<u64> factors; // < 2^20: products < 2^40
};

const Inputs& inputs() {
  static const Inputs shared = [] {
    Random random{0xC4EC4ED};
    Inputs in;
    for (usize i = 0; i < COUNT; ++i) {
      in.terms.push_back(static_cast<i64>(random.next() % (u64(1) << 41)) - (i64(1) << 40));
      in.factors.push_back(random.next() % (u64(1) << 20));
    }
    return in;
  }();
  return shared;
}

// Each sum returns the total, or -1 (all ones) on an overflow.
[[gnu::noinline]] i64 add_vesk(const i64* terms, usize count) {
  i64 sum = 0;
  for (usize i = 0; i < count; ++i) {
    Option<i64> next = core::num::checked_add(sum, terms[i]);
    if (next.is_none()) return -1;
    sum = *next;
  }
  return sum;
}
[[gnu::noinline]] i64 add_strict(const i64* terms, usize count) {
  i64 sum = 0;
  for (usize i = 0; i < count; ++i) sum = core::num::strict_add(sum, terms[i]);
  return sum;
}
[[gnu::noinline]] i64 add_builtin(const i64* terms, usize count) {
  i64 sum = 0;
  for (usize i = 0; i < count; ++i)
    if (__builtin_add_overflow(sum, terms[i], &sum)) return -1;
  return sum;
}

// The sum of the products of neighbours.
[[gnu::noinline]] u64 mul_vesk(const u64* factors, usize count) {
  u64 sum = 0;
  for (usize i = 0; i + 1 < count; ++i) {
    Option<u64> product = core::num::checked_mul(factors[i], factors[i + 1]);
    if (product.is_none()) return ~u64(0);
    Option<u64> next = core::num::checked_add(sum, *product);
    if (next.is_none()) return ~u64(0);
    sum = *next;
  }
  return sum;
}
[[gnu::noinline]] u64 mul_builtin(const u64* factors, usize count) {
  u64 sum = 0;
  for (usize i = 0; i + 1 < count; ++i) {
    u64 product;
    if (__builtin_mul_overflow(factors[i], factors[i + 1], &product)) return ~u64(0);
    if (__builtin_add_overflow(sum, product, &sum)) return ~u64(0);
  }
  return sum;
}

template <class T, T (*Sum)(const T*, usize)> void run(benchmark::State& state, const std::vector<T>& values) {
  for (auto _ : state) {
    const T* data = values.data();
    benchmark::DoNotOptimize(data);
    const T total = Sum(data, values.size());
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * values.size()));
}

bool add_all() {
  benchmark::RegisterBenchmark("checked_add_sum/vesk",
                               [](benchmark::State& s) { run<i64, add_vesk>(s, inputs().terms); });
  benchmark::RegisterBenchmark("checked_add_sum/builtin",
                               [](benchmark::State& s) { run<i64, add_builtin>(s, inputs().terms); });
  benchmark::RegisterBenchmark("strict_add_sum/vesk",
                               [](benchmark::State& s) { run<i64, add_strict>(s, inputs().terms); });
  benchmark::RegisterBenchmark("strict_add_sum/builtin",
                               [](benchmark::State& s) { run<i64, add_builtin>(s, inputs().terms); });
  benchmark::RegisterBenchmark("checked_mul_sum/vesk",
                               [](benchmark::State& s) { run<u64, mul_vesk>(s, inputs().factors); });
  benchmark::RegisterBenchmark("checked_mul_sum/builtin",
                               [](benchmark::State& s) { run<u64, mul_builtin>(s, inputs().factors); });
  return true;
}

// Every variant reaches the same total, and none overflows.
std::string check_sums() {
  const Inputs& in = inputs();
  const i64 add = add_builtin(in.terms.data(), COUNT);
  if (add == -1) return "the terms overflow";
  if (add_vesk(in.terms.data(), COUNT) != add || add_strict(in.terms.data(), COUNT) != add)
    return "the add sums disagree";
  const u64 mul = mul_builtin(in.factors.data(), COUNT);
  if (mul == ~u64(0)) return "the products overflow";
  if (mul_vesk(in.factors.data(), COUNT) != mul) return "the mul sums disagree";
  return {};
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("checked arithmetic", check_sums);

} // namespace
} // namespace vesk::bench

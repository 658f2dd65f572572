// What a fallible call costs its caller: a function that cannot be inlined
// returns Result<usize, io::Error> or Result<u32, ParseIntError> and the
// caller tests it and adds up the values. The peers are the same function
// returning a plain struct of a flag and the value (the least a C program
// would pass back) and returning std::expected of the same two types
// (result_expected_bench.cpp, built as C++23). One input in 64 fails. Time
// is per call.
//
// Result<u32, ParseIntError> is trivially copyable and comes back in one
// register; Result<usize, io::Error> is not (io::Error owns a boxed custom
// error), so the calling convention returns it through memory on both
// compilers, as it does the std::expected.
#include "core/result_bench.h"

#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vesk::bench::result {

const ::std::vector<u32>& inputs() {
  static const ::std::vector<u32> made = [] {
    Random random{64};
    ::std::vector<u32> out(CALLS);
    for (u32& x : out) x = random.below(64) == 0 ? 0 : 1 + random.below(1000);
    return out;
  }();
  return made;
}

namespace {

[[gnu::noinline, gnu::noipa]] Result<usize, core::io::Error> io_vesk(u32 x) {
  if (x == 0) [[unlikely]]
    return Err(core::io::Error(core::io::ErrorKind::NotFound));
  return Ok(usize{x} * 3);
}
[[gnu::noinline, gnu::noipa]] Plain<usize> io_plain(u32 x) {
  if (x == 0) [[unlikely]]
    return Plain<usize>{false, 0};
  return Plain<usize>{true, usize{x} * 3};
}
[[gnu::noinline, gnu::noipa]] Result<u32, core::num::ParseIntError> parse_vesk(u32 x) {
  if (x == 0) [[unlikely]]
    return Err(core::num::ParseIntError(core::num::IntErrorKind::Empty));
  return Ok(x * 3);
}
[[gnu::noinline, gnu::noipa]] Plain<u32> parse_plain(u32 x) {
  if (x == 0) [[unlikely]]
    return Plain<u32>{false, 0};
  return Plain<u32>{true, x * 3};
}

template <class F> Totals run(F f, const u32* in) {
  Totals totals{0, 0};
  for (usize i = 0; i < CALLS; ++i) {
    auto r = f(in[i]);
    if (r.is_ok()) [[likely]]
      totals.sum += r.value();
    else
      ++totals.errors;
  }
  return totals;
}

Totals run_io_vesk(const u32* in) { return run(io_vesk, in); }
Totals run_parse_vesk(const u32* in) { return run(parse_vesk, in); }
Totals run_io_plain(const u32* in) {
  Totals totals{0, 0};
  for (usize i = 0; i < CALLS; ++i) {
    const Plain<usize> r = io_plain(in[i]);
    if (r.ok) [[likely]]
      totals.sum += r.value;
    else
      ++totals.errors;
  }
  return totals;
}
Totals run_parse_plain(const u32* in) {
  Totals totals{0, 0};
  for (usize i = 0; i < CALLS; ++i) {
    const Plain<u32> r = parse_plain(in[i]);
    if (r.ok) [[likely]]
      totals.sum += r.value;
    else
      ++totals.errors;
  }
  return totals;
}

template <Totals (*Run)(const u32*)> void bench(benchmark::State& state) {
  const u32* in = inputs().data();
  for (auto _ : state) {
    const Totals totals = Run(in);
    benchmark::DoNotOptimize(totals.sum);
    benchmark::DoNotOptimize(totals.errors);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CALLS));
}

::std::string check_results() {
  const u32* in = inputs().data();
  const Totals all[] = {run_io_vesk(in),    run_io_plain(in),    run_io_expected(in),
                        run_parse_vesk(in), run_parse_plain(in), run_parse_expected(in)};
  for (const Totals& t : all)
    if (t.sum != all[0].sum || t.errors != all[0].errors)
      return "totals differ: " + ::std::to_string(t.sum) + "/" + ::std::to_string(t.errors) + " vs " +
             ::std::to_string(all[0].sum) + "/" + ::std::to_string(all[0].errors);
  return "";
}

[[maybe_unused]] const bool registered = register_check("fallible call results", check_results);

BENCHMARK(bench<run_io_vesk>)->Name("result_usize_io_error/vesk");
BENCHMARK(bench<run_io_plain>)->Name("result_usize_io_error/plain_struct");
BENCHMARK(bench<run_io_expected>)->Name("result_usize_io_error/std_expected");
BENCHMARK(bench<run_parse_vesk>)->Name("result_u32_parse_int_error/vesk");
BENCHMARK(bench<run_parse_plain>)->Name("result_u32_parse_int_error/plain_struct");
BENCHMARK(bench<run_parse_expected>)->Name("result_u32_parse_int_error/std_expected");

} // namespace

} // namespace vesk::bench::result

// The std::expected peer of result_bench.cpp: the same two functions and
// callers, returning std::expected<usize, io::Error> and
// std::expected<u32, ParseIntError>. Built as C++23, which g++ 12's
// <expected> needs.
#include "core/result_bench.h"

#include <expected>

namespace vesk::bench::result {

namespace {

[[gnu::noinline, gnu::noipa]] ::std::expected<usize, core::io::Error> io_expected(u32 x) {
  if (x == 0) [[unlikely]]
    return ::std::unexpected(core::io::Error(core::io::ErrorKind::NotFound));
  return usize{x} * 3;
}
[[gnu::noinline, gnu::noipa]] ::std::expected<u32, core::num::ParseIntError> parse_expected(u32 x) {
  if (x == 0) [[unlikely]]
    return ::std::unexpected(core::num::ParseIntError(core::num::IntErrorKind::Empty));
  return x * 3;
}

template <class F> Totals run(F f, const u32* in) {
  Totals totals{0, 0};
  for (usize i = 0; i < CALLS; ++i) {
    auto r = f(in[i]);
    if (r.has_value()) [[likely]]
      totals.sum += *r;
    else
      ++totals.errors;
  }
  return totals;
}

} // namespace

Totals run_io_expected(const u32* in) { return run(io_expected, in); }
Totals run_parse_expected(const u32* in) { return run(parse_expected, in); }

} // namespace vesk::bench::result

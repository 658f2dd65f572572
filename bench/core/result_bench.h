// Shared by the Result benchmark and its std::expected peer, which is built
// in its own C++23 translation unit.
#pragma once

#include "core/src/io/error/error.h"
#include "core/src/num/int_error.h"
#include "core/src/primitive/int.h"

#include <vector>

namespace vesk::bench::result {

inline constexpr usize CALLS = 1024;

template <class T> struct Plain {
  bool ok;
  T value;
};

struct Totals {
  u64 sum;
  u64 errors;
};

// CALLS inputs; 0 (one in 64) makes each function fail.
const ::std::vector<u32>& inputs();

// The std::expected forms of both functions, each run over the inputs.
Totals run_io_expected(const u32* in);
Totals run_parse_expected(const u32* in);

} // namespace vesk::bench::result

// CString::make against the C way of copying a name for a system call:
// strlen, malloc of length + 1 and memcpy with the NUL. Our variant gets the
// bytes with their length and must prove there is no NUL among them (the
// word-at-a-time scan), which is the same pass over the bytes as strlen.
// Each iteration frees what it built, so the allocation and the free are
// part of the measured work. Names of 16 bytes and of 4 KiB.
#include "alloc/src/ffi/c_string.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vesk::bench {
namespace {

const std::string& name_of(usize size) {
  static const std::string short_name = [] {
    std::string out(16, 'x');
    Random random{16};
    for (char& c : out) c = static_cast<char>('a' + random.below(26));
    return out;
  }();
  static const std::string long_name = [] {
    std::string out(4096, 'x');
    Random random{4096};
    for (char& c : out) c = static_cast<char>('a' + random.below(26));
    return out;
  }();
  return size == 16 ? short_name : long_name;
}

template <usize Size> void cstring_new_vesk(benchmark::State& state) {
  const std::string& name = name_of(Size);
  for (auto _ : state) {
    const char* data = name.data();
    benchmark::DoNotOptimize(data);
    auto made = CString::make(Slice<u8>(reinterpret_cast<const u8*>(data), name.size()));
    if (made.is_err()) state.SkipWithError("unexpected NUL");
    benchmark::DoNotOptimize(made.value().as_ptr());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(Size));
}

template <usize Size> void cstring_new_strlen_malloc(benchmark::State& state) {
  const std::string& name = name_of(Size);
  for (auto _ : state) {
    const char* data = name.c_str();
    benchmark::DoNotOptimize(data);
    const usize length = std::strlen(data);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, data, length + 1);
    benchmark::DoNotOptimize(copy);
    std::free(copy);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(Size));
}

BENCHMARK(cstring_new_vesk<16>)->Name("cstring_new_16/vesk");
BENCHMARK(cstring_new_strlen_malloc<16>)->Name("cstring_new_16/strlen_malloc");
BENCHMARK(cstring_new_vesk<4096>)->Name("cstring_new_4096/vesk");
BENCHMARK(cstring_new_strlen_malloc<4096>)->Name("cstring_new_4096/strlen_malloc");

std::string check_cstrings() {
  for (const usize size : {usize{16}, usize{4096}}) {
    const std::string& name = name_of(size);
    const CString ours = CString::make(Slice<u8>(reinterpret_cast<const u8*>(name.data()), name.size())).unwrap();
    const usize length = std::strlen(name.c_str());
    char* theirs = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(theirs, name.c_str(), length + 1);
    const bool same = ours.count_bytes() == length && std::memcmp(ours.as_ptr(), theirs, length + 1) == 0;
    std::free(theirs);
    if (!same) return "CString::make and strlen/malloc/memcpy differ for " + std::to_string(size) + " bytes";
  }
  return "";
}
[[maybe_unused]] const bool registered = register_check("cstrings", check_cstrings);

} // namespace
} // namespace vesk::bench

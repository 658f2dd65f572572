// The C++ peer of read_to_end_file: std::ifstream's rdbuf streamed into a
// string. iostreams want type information, so this source keeps RTTI and
// includes nothing of the library (whose interfaces have none); the file
// comes from stream_bench.cpp.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace vesk::bench {

const char* stream_file_path();
std::size_t stream_file_size();

namespace {

std::string read_ifstream() {
  std::ifstream in(stream_file_path(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

void read_to_end_ifstream(benchmark::State& state) {
  stream_file_path();
  for (auto _ : state) {
    std::string s = read_ifstream();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream_file_size()));
}

BENCHMARK(read_to_end_ifstream)->Name("read_to_end_file/ifstream_rdbuf");

} // namespace

bool same_as_ifstream(const unsigned char* bytes, std::size_t len) {
  const std::string s = read_ifstream();
  return s.size() == len && std::memcmp(s.data(), bytes, len) == 0;
}

} // namespace vesk::bench

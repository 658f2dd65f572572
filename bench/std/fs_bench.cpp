// File metadata and a whole open-read-close against the system calls a
// program would make itself: metadata(path) against stat(2) and statx(2),
// and File::open + read + close of a 4 KiB file against open/read/close.
#include "support/check.h"

#include "std/src/fs/file.h"
#include "std/src/fs/fs.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vesk::bench {
namespace {

using Path = vesk::std::path::Path;

// Creates the file on the first call and hands out the same string afterwards. The string is never
// changed, so the c_str() pointers the benchmarks keep stay valid through their loops.
const ::std::string& file_name() {
  static const ::std::string name = [] {
    const char* dir = ::getenv("TMPDIR");
    ::std::string p = ::std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vesk_bench_fs_XXXXXX";
    // mkstemp fills in the X's in p and also creates and opens the file, so no separate open is
    // needed before the write.
    const int fd = ::mkstemp(p.data());
    // 4096 bytes equals the buffers in the open_read_close benchmarks, so one read can take the
    // whole file.
    const ::std::string block(4096, 'v');
    if (fd >= 0) {
      (void)!::write(fd, block.data(), block.size());
      ::close(fd);
    }
    return p;
  }();
  return name;
}
Path bench_path() {
  return Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(file_name().data()), file_name().size()));
}

void metadata_vesk(benchmark::State& state) {
  // Building the path before the loop keeps the conversion out of the timing.
  const Path p = bench_path();
  for (auto _ : state) benchmark::DoNotOptimize(vesk::std::fs::metadata(p).unwrap().len());
}
void metadata_stat(benchmark::State& state) {
  const char* name = file_name().c_str();
  for (auto _ : state) {
    struct stat64 st;
    benchmark::DoNotOptimize(::stat64(name, &st));
    // Consuming the size as well matches metadata_vesk, which also reads the length from its
    // result.
    benchmark::DoNotOptimize(st.st_size);
  }
}
void metadata_statx(benchmark::State& state) {
  const char* name = file_name().c_str();
  for (auto _ : state) {
    struct statx st;
    // AT_FDCWD resolves a relative name against the working directory, and flags of 0 follow
    // symbolic links, both as stat does.
    benchmark::DoNotOptimize(::statx(AT_FDCWD, name, 0, 0xFFF, &st));
    benchmark::DoNotOptimize(st.stx_size);
  }
}

void open_read_close_vesk(benchmark::State& state) {
  const Path p = bench_path();
  u8 buffer[4096];
  for (auto _ : state) {
    // f lives for one iteration, so its destruction falls inside the timed region, as the explicit
    // close does in the posix version.
    auto f = vesk::std::fs::File::open(p).unwrap();
    benchmark::DoNotOptimize(f.read(SliceMut<u8>(buffer, sizeof buffer)).unwrap());
  }
}
void open_read_close_posix(benchmark::State& state) {
  const char* name = file_name().c_str();
  char buffer[4096];
  for (auto _ : state) {
    const int fd = ::open64(name, O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
  }
}

::std::string check_fs() {
  struct stat64 st;
  if (::stat64(file_name().c_str(), &st) != 0) return "no bench file";
  // Compares the library's length with the one stat64 reports, so both metadata paths must agree
  // on the same file.
  if (vesk::std::fs::metadata(bench_path()).unwrap().len() != static_cast<u64>(st.st_size)) return "sizes differ";
  return "";
}
[[maybe_unused]] const bool registered = register_check("fs", check_fs);

BENCHMARK(metadata_vesk)->Name("metadata/vesk");
BENCHMARK(metadata_stat)->Name("metadata/stat");
BENCHMARK(metadata_statx)->Name("metadata/statx");
BENCHMARK(open_read_close_vesk)->Name("file_open_read_close/vesk");
BENCHMARK(open_read_close_posix)->Name("file_open_read_close/posix");

} // namespace
} // namespace vesk::bench

// Buffered writers against what a C or C++ program would use: BufWriter of
// 40-byte records against stdio's fwrite on a fully buffered FILE (8192
// bytes, BufWriter's default) and {fmt}'s output_file (buffer of 8192);
// LineWriter of 40-byte lines against fwrite on a line-buffered FILE. Each
// goes to a regular file and to /dev/null; one iteration writes 1024
// records and flushes. The file is truncated after each iteration, so it
// stays small (its offset keeps growing, which every variant shares).
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include <benchmark/benchmark.h>
#include <fmt/os.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "alloc/src/io/buffered/buf_writer.h"
#include "alloc/src/io/buffered/line_writer.h"
#include "std/src/sys/fd/fd.h"

namespace vesk::bench {
namespace {

using vesk::alloc::io::BufWriter;
using vesk::alloc::io::LineWriter;
using vesk::std::sys::fd::FdStream;
using vesk::std::sys::fd::FileDesc;

constexpr usize RECORD = 40;
constexpr usize RECORDS = 1024;

// 1024 distinct records of 40 bytes, each ending in a newline.
const char* records() {
  static char data[RECORD * RECORDS];
  static const bool filled = [] {
    for (usize r = 0; r < RECORDS; ++r) {
      char* at = data + r * RECORD;
      ::snprintf(at, RECORD, "record %06zu ..........................", r);
      at[RECORD - 1] = '\n';
    }
    return true;
  }();
  (void)filled;
  return data;
}

// The file target, made once in TMPDIR and removed at exit.
char file_to_remove[4096];
void remove_file() { ::unlink(file_to_remove); }
const ::std::string& file_path() {
  static const ::std::string path = [] {
    const char* dir = ::getenv("TMPDIR");
    ::std::string p = ::std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vesk_bench_buffered_XXXXXX";
    const int fd = ::mkstemp(p.data());
    if (fd < 0) ::abort();
    ::close(fd);
    if (p.size() < sizeof file_to_remove) {
      ::memcpy(file_to_remove, p.c_str(), p.size() + 1);
      ::atexit(remove_file);
    }
    return p;
  }();
  return path;
}

enum class Target { File, DevNull };
const char* path_of(Target target) { return target == Target::File ? file_path().c_str() : "/dev/null"; }

// Keeps a file target small between iterations.
struct Truncator {
  explicit Truncator(Target target) : fd(target == Target::File ? ::open(file_path().c_str(), O_WRONLY) : -1) {}
  ~Truncator() {
    if (fd >= 0) ::close(fd);
  }
  void operator()() const {
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) ::abort();
  }
  int fd;
};

int open_target(Target target) {
  const int fd = ::open(path_of(target), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) ::abort();
  return fd;
}

template <template <class> class Writer> void write_records(Writer<FdStream>& writer) {
  const char* data = records();
  for (usize r = 0; r < RECORDS; ++r)
    (void)writer.write_all(Slice<u8>(reinterpret_cast<const u8*>(data + r * RECORD), RECORD));
  (void)writer.flush();
}

template <template <class> class Writer> void vesk_writer(benchmark::State& state, Target target, usize capacity) {
  const FileDesc fd = FileDesc::from_raw_fd(open_target(target));
  const Truncator truncate(target);
  Writer<FdStream> writer(capacity, FdStream(fd));
  for (auto _ : state) {
    write_records(writer);
    truncate();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RECORD * RECORDS));
}

void stdio_writer(benchmark::State& state, Target target, int mode) {
  FILE* file = ::fopen(path_of(target), "w");
  if (file == nullptr || ::setvbuf(file, nullptr, mode, 8192) != 0) ::abort();
  const Truncator truncate(target);
  const char* data = records();
  for (auto _ : state) {
    for (usize r = 0; r < RECORDS; ++r) ::fwrite(data + r * RECORD, 1, RECORD, file);
    ::fflush(file);
    truncate();
  }
  ::fclose(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RECORD * RECORDS));
}

void fmt_writer(benchmark::State& state, Target target) {
  auto out = fmt::output_file(path_of(target), fmt::buffer_size = 8192);
  const Truncator truncate(target);
  const char* data = records();
  for (auto _ : state) {
    for (usize r = 0; r < RECORDS; ++r) out.print("{}", ::std::string_view(data + r * RECORD, RECORD));
    out.flush();
    truncate();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RECORD * RECORDS));
}

void bufwriter_vesk(benchmark::State& s, Target t) { vesk_writer<BufWriter>(s, t, 8192); }
void linewriter_vesk(benchmark::State& s, Target t) { vesk_writer<LineWriter>(s, t, 1024); }

::std::string file_contents() {
  ::std::ifstream in(file_path(), ::std::ios::binary);
  return ::std::string(::std::istreambuf_iterator<char>(in), {});
}

// Every variant leaves the same bytes in the file: the 1024 records once.
::std::string check_buffered() {
  const ::std::string expected(records(), RECORD * RECORDS);
  {
    const FileDesc fd = FileDesc::from_raw_fd(open_target(Target::File));
    BufWriter<FdStream> writer(8192, FdStream(fd));
    write_records(writer);
  }
  if (file_contents() != expected) return "BufWriter wrote different bytes";
  {
    const FileDesc fd = FileDesc::from_raw_fd(open_target(Target::File));
    LineWriter<FdStream> writer(1024, FdStream(fd));
    write_records(writer);
  }
  if (file_contents() != expected) return "LineWriter wrote different bytes";
  for (const int mode : {_IOFBF, _IOLBF}) {
    FILE* file = ::fopen(file_path().c_str(), "w");
    ::setvbuf(file, nullptr, mode, 8192);
    for (usize r = 0; r < RECORDS; ++r) ::fwrite(records() + r * RECORD, 1, RECORD, file);
    ::fclose(file);
    if (file_contents() != expected) return "fwrite wrote different bytes";
  }
  {
    auto out = fmt::output_file(file_path().c_str(), fmt::buffer_size = 8192);
    for (usize r = 0; r < RECORDS; ++r) out.print("{}", ::std::string_view(records() + r * RECORD, RECORD));
  }
  if (file_contents() != expected) return "fmt::output_file wrote different bytes";
  return "";
}

[[maybe_unused]] const bool registered = register_check("buffered", check_buffered);

BENCHMARK_CAPTURE(bufwriter_vesk, file, Target::File)->Name("bufwriter_records_file/vesk");
BENCHMARK_CAPTURE(stdio_writer, file, Target::File, _IOFBF)->Name("bufwriter_records_file/fwrite_full");
BENCHMARK_CAPTURE(fmt_writer, file, Target::File)->Name("bufwriter_records_file/fmt_output_file");
BENCHMARK_CAPTURE(bufwriter_vesk, devnull, Target::DevNull)->Name("bufwriter_records_devnull/vesk");
BENCHMARK_CAPTURE(stdio_writer, devnull, Target::DevNull, _IOFBF)->Name("bufwriter_records_devnull/fwrite_full");
BENCHMARK_CAPTURE(fmt_writer, devnull, Target::DevNull)->Name("bufwriter_records_devnull/fmt_output_file");
BENCHMARK_CAPTURE(linewriter_vesk, file, Target::File)->Name("linewriter_lines_file/vesk");
BENCHMARK_CAPTURE(stdio_writer, line_file, Target::File, _IOLBF)->Name("linewriter_lines_file/fwrite_line");
BENCHMARK_CAPTURE(linewriter_vesk, devnull, Target::DevNull)->Name("linewriter_lines_devnull/vesk");
BENCHMARK_CAPTURE(stdio_writer, line_devnull, Target::DevNull, _IOLBF)->Name("linewriter_lines_devnull/fwrite_line");

} // namespace
} // namespace vesk::bench

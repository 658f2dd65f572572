// The stream machinery over descriptors against the loops a C program
// writes: read_to_end of a 16 MiB file (no size hint) against a read(2)
// loop into a buffer that doubles when full, and write_all of 1 MiB to a
// pipe (drained by another thread) against a write(2) loop.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alloc/src/io/read.h"
#include "core/src/io/write.h"
#include "std/src/sys/fd/fd.h"
#include "std/src/sys/pipe/pipe.h"

namespace vesk::bench {
namespace {

using vesk::std::sys::fd::FileDesc;

// The thinnest streams over a descriptor: reads into a cursor go straight
// into it, as a descriptor reader's do.
class FdReader final : public alloc::io::Read {
public:
  explicit FdReader(const FileDesc& fd) : fd_(&fd) {}
  core::io::Result<usize> read(SliceMut<u8> bytes) override { return fd_->read(bytes); }
  core::io::Result<void> read_buf(alloc::io::BorrowedBufCursor cursor) override {
    const usize count = VESK_TRY(fd_->read(SliceMut<u8>(cursor.as_mut(), cursor.capacity())));
    cursor.advance(count);
    return Ok();
  }

private:
  const FileDesc* fd_;
};
class FdWriter final : public core::io::Write {
public:
  explicit FdWriter(const FileDesc& fd) : fd_(&fd) {}
  core::io::Result<usize> write(Slice<u8> bytes) override { return fd_->write(bytes); }

private:
  const FileDesc* fd_;
};

constexpr usize FILE_SIZE = 16u << 20;
constexpr usize WRITE_SIZE = 1u << 20;

// A copy of the path for the exit handler, which runs after the string's
// destructor (it was registered before the string finished construction).
char file_to_remove[4096];
void remove_file() { ::unlink(file_to_remove); }

// The data file, made on first use and removed when the program exits.
const ::std::string& file_path() {
  static const ::std::string path = [] {
    const char* dir = ::getenv("TMPDIR");
    ::std::string p = ::std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vesk_bench_stream_XXXXXX";
    const int fd = ::mkstemp(p.data());
    ::std::vector<char> data(FILE_SIZE);
    for (usize i = 0; i < FILE_SIZE; ++i) data[i] = static_cast<char>(i * 2654435761u >> 24);
    usize done = 0;
    while (done < FILE_SIZE) {
      const ssize_t n = ::write(fd, data.data() + done, FILE_SIZE - done);
      if (n <= 0) ::abort();
      done += static_cast<usize>(n);
    }
    ::close(fd);
    if (p.size() < sizeof file_to_remove) {
      ::memcpy(file_to_remove, p.c_str(), p.size() + 1);
      ::atexit(remove_file);
    }
    return p;
  }();
  return path;
}

::std::string read_vesk() {
  FileDesc fd = FileDesc::from_raw_fd(::open(file_path().c_str(), O_RDONLY | O_CLOEXEC));
  FdReader reader(fd);
  Vec<u8> v;
  if (reader.read_to_end(v).is_err()) return "read failed";
  return ::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len());
}

// What a C program writes: start at 8 KiB, double when full.
::std::string read_loop(bool keep) {
  const int fd = ::open(file_path().c_str(), O_RDONLY | O_CLOEXEC);
  usize cap = 8192, len = 0;
  char* buf = static_cast<char*>(::malloc(cap));
  for (;;) {
    if (len == cap) {
      cap *= 2;
      buf = static_cast<char*>(::realloc(buf, cap));
    }
    const ssize_t n = ::read(fd, buf + len, cap - len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    len += static_cast<usize>(n);
  }
  ::close(fd);
  ::std::string out = keep ? ::std::string(buf, len) : ::std::string();
  benchmark::DoNotOptimize(buf);
  ::free(buf);
  return out;
}

void read_to_end_vesk(benchmark::State& state) {
  file_path();
  for (auto _ : state) {
    FileDesc fd = FileDesc::from_raw_fd(::open(file_path().c_str(), O_RDONLY | O_CLOEXEC));
    FdReader reader(fd);
    Vec<u8> v;
    benchmark::DoNotOptimize(reader.read_to_end(v).is_ok());
    benchmark::DoNotOptimize(v.as_ptr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
void read_to_end_read_loop(benchmark::State& state) {
  file_path();
  for (auto _ : state) benchmark::DoNotOptimize(read_loop(false));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}

// A pipe whose read end another thread drains until the write end closes.
struct DrainedPipe {
  vesk::std::sys::pipe::Pipe pipe = vesk::std::sys::pipe::pipe().unwrap();
  usize drained = 0;
  ::std::thread drain{[this] {
    static char scratch[1 << 16];
    for (;;) {
      const ssize_t n = ::read(pipe.read.as_raw_fd(), scratch, sizeof scratch);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      drained += static_cast<usize>(n);
    }
  }};
  // Closes the write end and waits for the drain; the bytes drained.
  usize finish() {
    { FileDesc closed = ::std::move(pipe.write); }
    drain.join();
    return drained;
  }
};

const ::std::vector<u8>& write_data() {
  static const ::std::vector<u8> data(WRITE_SIZE, 0x5A);
  return data;
}

void write_all_vesk(benchmark::State& state) {
  DrainedPipe p;
  FdWriter writer(p.pipe.write);
  const Slice<u8> data(write_data().data(), WRITE_SIZE);
  for (auto _ : state) benchmark::DoNotOptimize(writer.write_all(data).is_ok());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * WRITE_SIZE));
  p.finish();
}
void write_all_write_loop(benchmark::State& state) {
  DrainedPipe p;
  const int fd = p.pipe.write.as_raw_fd();
  const u8* data = write_data().data();
  for (auto _ : state) {
    usize done = 0;
    while (done < WRITE_SIZE) {
      const ssize_t n = ::write(fd, data + done, WRITE_SIZE - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<usize>(n);
    }
    benchmark::DoNotOptimize(done);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * WRITE_SIZE));
  p.finish();
}

::std::string check_stream() {
  const ::std::string ours = read_vesk();
  const ::std::string peer = read_loop(true);
  if (ours.size() != FILE_SIZE) return "read_to_end read " + ::std::to_string(ours.size()) + " bytes";
  if (ours != peer) return "read_to_end and the read loop differ";
  DrainedPipe p;
  FdWriter writer(p.pipe.write);
  if (writer.write_all(Slice<u8>(write_data().data(), WRITE_SIZE)).is_err()) return "write_all failed";
  if (p.finish() != WRITE_SIZE) return "the pipe did not get every byte";
  return "";
}

[[maybe_unused]] const bool registered = register_check("stream", check_stream);

BENCHMARK(read_to_end_vesk)->Name("read_to_end_file/vesk");
BENCHMARK(read_to_end_read_loop)->Name("read_to_end_file/read_loop");
BENCHMARK(write_all_vesk)->Name("write_all_pipe/vesk");
BENCHMARK(write_all_write_loop)->Name("write_all_pipe/write_loop");

} // namespace
} // namespace vesk::bench

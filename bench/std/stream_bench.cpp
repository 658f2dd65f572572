// The stream machinery over descriptors against what a C or C++ program
// writes: read_to_end of a 256 MiB regular file (a descriptor's, with no
// size hint) against a read(2) loop into a buffer sized from fstat (the
// system-call bound) and against std::ifstream's rdbuf streamed into a
// string (stream_ifstream_bench.cpp, which needs RTTI); and write_all of
// 1 MiB blocks to a pipe (drained by another thread) against a write(2)
// loop.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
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

// stream_ifstream_bench.cpp: whether ifstream reads the same bytes.
bool same_as_ifstream(const u8* bytes, usize len);

namespace {

using vesk::std::sys::fd::FdStream;
using vesk::std::sys::fd::FileDesc;

constexpr usize FILE_SIZE = usize{256} << 20;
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
    if (fd < 0) ::abort();
    constexpr usize CHUNK = usize{1} << 20;
    ::std::vector<char> data(CHUNK);
    for (usize at = 0; at < FILE_SIZE; at += CHUNK) {
      for (usize i = 0; i < CHUNK; ++i) data[i] = static_cast<char>(static_cast<u32>(at + i) * 2654435761u >> 24);
      usize done = 0;
      while (done < CHUNK) {
        const ssize_t n = ::write(fd, data.data() + done, CHUNK - done);
        if (n <= 0) ::abort();
        done += static_cast<usize>(n);
      }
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

} // namespace

// For the ifstream peer's source.
const char* stream_file_path() { return file_path().c_str(); }
usize stream_file_size() { return FILE_SIZE; }

namespace {

Vec<u8> read_vesk() {
  FileDesc fd = FileDesc::from_raw_fd(::open(file_path().c_str(), O_RDONLY | O_CLOEXEC));
  FdStream reader(fd);
  Vec<u8> v;
  if (reader.read_to_end(v).is_err()) v.clear();
  return v;
}

// The system-call bound: one buffer of the size fstat gives (plus one
// byte, to see the end without growing), read(2) until it returns 0.
// The caller frees the buffer.
char* read_fstat(usize& len) {
  const int fd = ::open(file_path().c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (::fstat(fd, &st) != 0) ::abort();
  usize cap = static_cast<usize>(st.st_size) + 1;
  char* buf = static_cast<char*>(::malloc(cap));
  len = 0;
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
  return buf;
}

void read_to_end_vesk(benchmark::State& state) {
  file_path();
  for (auto _ : state) {
    FileDesc fd = FileDesc::from_raw_fd(::open(file_path().c_str(), O_RDONLY | O_CLOEXEC));
    FdStream reader(fd);
    Vec<u8> v;
    benchmark::DoNotOptimize(reader.read_to_end(v).is_ok());
    benchmark::DoNotOptimize(v.as_ptr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
void read_to_end_read_fstat(benchmark::State& state) {
  file_path();
  for (auto _ : state) {
    usize len;
    char* buf = read_fstat(len);
    benchmark::DoNotOptimize(buf);
    ::free(buf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}

// A pipe whose read end another thread drains until the write end closes.
// Its buffer is made as large as one block where the system allows, so
// that both variants are timed on copying rather than on how often the
// scheduler switches between the writer and the drain.
vesk::std::sys::pipe::Pipe large_pipe() {
  vesk::std::sys::pipe::Pipe p = vesk::std::sys::pipe::pipe().unwrap();
  (void)::fcntl(p.write.as_raw_fd(), F_SETPIPE_SZ, static_cast<int>(WRITE_SIZE));
  return p;
}
struct DrainedPipe {
  vesk::std::sys::pipe::Pipe pipe = large_pipe();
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
  FdStream writer(p.pipe.write);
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
  const Vec<u8> ours = read_vesk();
  usize peer_len;
  char* peer = read_fstat(peer_len);
  ::std::string problem;
  if (ours.len() != FILE_SIZE)
    problem = "read_to_end read " + ::std::to_string(ours.len()) + " bytes";
  else if (peer_len != FILE_SIZE || ::memcmp(ours.as_ptr(), peer, FILE_SIZE) != 0)
    problem = "read_to_end and the read(2) loop differ";
  else if (!same_as_ifstream(ours.as_ptr(), ours.len()))
    problem = "read_to_end and ifstream differ";
  ::free(peer);
  if (!problem.empty()) return problem;
  DrainedPipe p;
  FdStream writer(p.pipe.write);
  for (int i = 0; i < 3; ++i)
    if (writer.write_all(Slice<u8>(write_data().data(), WRITE_SIZE)).is_err()) return "write_all failed";
  if (p.finish() != 3 * WRITE_SIZE) return "the pipe did not get every byte";
  return "";
}

[[maybe_unused]] const bool registered = register_check("stream", check_stream);

BENCHMARK(read_to_end_vesk)->Name("read_to_end_file/vesk");
BENCHMARK(read_to_end_read_fstat)->Name("read_to_end_file/read_fstat");
BENCHMARK(write_all_vesk)->Name("write_all_pipe/vesk");
BENCHMARK(write_all_write_loop)->Name("write_all_pipe/write_loop");

} // namespace
} // namespace vesk::bench

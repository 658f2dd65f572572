// println of a formatted line against what a C or C++ program would print
// it with: printf, {fmt}'s fmt::print and std::cout. Standard output is
// line-buffered, so every peer's stdout FILE is made line-buffered too
// (glibc makes it fully buffered when descriptor 1 is not a terminal): each
// variant then writes each line with one write(2), and the rows compare
// the formatting and the locking around it. Descriptor 1 is pointed at the
// target for the duration of a benchmark: /dev/null, a regular file
// (truncated every 4096 lines) or a pipe that a thread drains.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "std/src/io/stdio/print.h"
#include "std/src/io/stdio/stdout.h"

namespace vesk::bench {
namespace {

enum class Target { DevNull, File, Pipe };

::std::string temp_path() {
  const char* dir = ::getenv("TMPDIR");
  ::std::string path = ::std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vesk_bench_println_XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) ::abort();
  ::close(fd);
  return path;
}

void* drain(void* fd) {
  char buffer[65536];
  while (::read(static_cast<int>(reinterpret_cast<intptr_t>(fd)), buffer, sizeof buffer) > 0) {
  }
  return nullptr;
}

// Descriptor 1 on the target while alive; stdout's FILE line-buffered.
class Redirect {
public:
  explicit Redirect(Target target) : saved_(::dup(1)) {
    ::fflush(stdout);
    ::setvbuf(stdout, nullptr, _IOLBF, 4096);
    int fd = -1;
    if (target == Target::DevNull) fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (target == Target::File) {
      path_ = temp_path();
      fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (target == Target::Pipe) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) ::abort();
      reader_ = fds[0];
      fd = fds[1];
      ::pthread_create(&drainer_, nullptr, drain, reinterpret_cast<void*>(intptr_t{reader_}));
    }
    if (fd < 0 || ::dup2(fd, 1) < 0) ::abort();
    ::close(fd);
  }
  ~Redirect() {
    ::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    if (reader_ >= 0) {
      ::pthread_join(drainer_, nullptr);
      ::close(reader_);
    }
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Keeps a file small; the pipe and /dev/null need nothing.
  void every_4096_lines() const {
    if (!path_.empty() && ::ftruncate(1, 0) != 0) ::abort();
  }
  const ::std::string& path() const { return path_; }

private:
  int saved_;
  int reader_ = -1;
  pthread_t drainer_{};
  ::std::string path_;
};

template <class Print> void run(benchmark::State& state, Target target, Print print) {
  const Redirect redirect(target);
  u64 line = 0;
  for (auto _ : state) {
    print(line, "widget");
    if ((++line & 4095) == 0) redirect.every_4096_lines();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void println_vesk(benchmark::State& state, Target target) {
  run(state, target, [](u64 n, const char* name) {
    vesk::std::io::println<"line {:>8} of {:#x}: {}">(n, n * 3, Str::from_utf8_unchecked(name, 6));
  });
}
void println_printf(benchmark::State& state, Target target) {
  run(state, target, [](u64 n, const char* name) {
    ::printf("line %8llu of %#llx: %s\n", static_cast<unsigned long long>(n), static_cast<unsigned long long>(n * 3),
             name);
  });
}
void println_fmt(benchmark::State& state, Target target) {
  run(state, target, [](u64 n, const char* name) { fmt::print("line {:>8} of {:#x}: {}\n", n, n * 3, name); });
}
void println_cout(benchmark::State& state, Target target) {
  run(state, target, [](u64 n, const char* name) {
    ::std::cout << "line " << ::std::dec;
    ::std::cout.width(8);
    ::std::cout << n << " of 0x" << ::std::hex << n * 3 << ": " << name << '\n';
  });
}

// The four print the same bytes.
::std::string check_println() {
  ::std::string outputs[4];
  for (int variant = 0; variant < 4; ++variant) {
    {
      const Redirect redirect(Target::File);
      for (u64 n : {u64{0}, u64{7}, u64{123456789}}) {
        if (variant == 0) vesk::std::io::println<"line {:>8} of {:#x}: {}">(n, n * 3, Str("widget"));
        if (variant == 1)
          ::printf("line %8llu of %#llx: %s\n", static_cast<unsigned long long>(n),
                   static_cast<unsigned long long>(n * 3), "widget");
        if (variant == 2) fmt::print("line {:>8} of {:#x}: {}\n", n, n * 3, "widget");
        if (variant == 3) {
          ::std::cout << "line " << ::std::dec;
          ::std::cout.width(8);
          ::std::cout << n << " of 0x" << ::std::hex << n * 3 << ": "
                      << "widget" << '\n'
                      << ::std::flush;
        }
      }
      ::fflush(stdout);
      ::std::ifstream in(redirect.path(), ::std::ios::binary);
      outputs[variant] = ::std::string(::std::istreambuf_iterator<char>(in), {});
    }
  }
  ::std::cout << ::std::dec;
  // printf's %#x of 0 is "0", not "0x0"; compare from the second line.
  for (int variant = 1; variant < 4; ++variant) {
    const ::std::string ours = outputs[0].substr(outputs[0].find('\n'));
    const ::std::string theirs = outputs[variant].substr(outputs[variant].find('\n'));
    if (ours != theirs) return "println wrote different bytes from peer " + ::std::to_string(variant);
  }
  return "";
}

[[maybe_unused]] const bool registered = register_check("println", check_println);

BENCHMARK_CAPTURE(println_vesk, devnull, Target::DevNull)->Name("println_devnull/vesk");
BENCHMARK_CAPTURE(println_printf, devnull, Target::DevNull)->Name("println_devnull/printf");
BENCHMARK_CAPTURE(println_fmt, devnull, Target::DevNull)->Name("println_devnull/fmt_print");
BENCHMARK_CAPTURE(println_cout, devnull, Target::DevNull)->Name("println_devnull/cout");
BENCHMARK_CAPTURE(println_vesk, file, Target::File)->Name("println_file/vesk");
BENCHMARK_CAPTURE(println_printf, file, Target::File)->Name("println_file/printf");
BENCHMARK_CAPTURE(println_fmt, file, Target::File)->Name("println_file/fmt_print");
BENCHMARK_CAPTURE(println_cout, file, Target::File)->Name("println_file/cout");
BENCHMARK_CAPTURE(println_vesk, pipe, Target::Pipe)->Name("println_pipe/vesk");
BENCHMARK_CAPTURE(println_printf, pipe, Target::Pipe)->Name("println_pipe/printf");
BENCHMARK_CAPTURE(println_fmt, pipe, Target::Pipe)->Name("println_pipe/fmt_print");
BENCHMARK_CAPTURE(println_cout, pipe, Target::Pipe)->Name("println_pipe/cout");

} // namespace
} // namespace vesk::bench

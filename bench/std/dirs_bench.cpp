// Whole-file copy and directory listing against what a program would
// otherwise call: fs::copy of a 256 MiB file against
// std::filesystem::copy_file, a sendfile loop, a copy_file_range loop and
// a 64 KiB read/write loop (each opening, copying and closing both files);
// read_dir of 100,000 entries against std::filesystem::directory_iterator
// and opendir/readdir (each opening the directory and touching every
// name's bytes); remove_dir_all of a tree of 10,000 files in 100
// directories against `rm -rf` (the tree is rebuilt outside the timing
// before each removal). The files live under TMPDIR and are made once.
#include "support/check.h"

#include "std/src/fs/copy.h"
#include "std/src/fs/read_dir.h"
#include "std/src/fs/remove.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vesk::bench {
namespace {

using Path = vesk::std::path::Path;
namespace sfs = ::std::filesystem;

// 256u << 20 is 268,435,456 bytes, a whole multiple of the 1 MiB block that bench_dir writes, so
// 256 full blocks give exactly the size check_dirs expects.
constexpr size_t COPY_SIZE = 256u << 20;
constexpr int LISTED = 100000;

::std::string& made_dir() {
  // This string must be constructed before atexit registers remove_bench_dir: exit work runs in
  // reverse order, so the handler then still finds it alive. The static inside bench_dir finishes
  // later and is destroyed before the handler runs, which is why the handler reads this copy and
  // not bench_dir().
  static ::std::string dir;
  return dir;
}
// The 256 MiB file and the 100,000 entries go when the program ends.
void remove_bench_dir() {
  ::std::error_code ignored;
  // The error_code overload reports a failed removal through `ignored` instead of throwing
  // filesystem_error out of an exit handler.
  if (!made_dir().empty()) sfs::remove_all(made_dir(), ignored);
}

// The first call builds the fixture and later calls return the same path. That first call is slow,
// so the benchmarks reach it through source(), listed() or tree() before the time they mean to
// measure. An empty result means mkdtemp failed.
const ::std::string& bench_dir() {
  static const ::std::string dir = [] {
    const char* tmp = ::getenv("TMPDIR");
    ::std::string p = ::std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vesk_bench_dirs_XXXXXX";
    // mkdtemp replaces the X's in place, so p holds the real directory name only after this call.
    if (::mkdtemp(p.data()) == nullptr) return ::std::string();
    made_dir() = p;
    ::atexit(remove_bench_dir);
    const int fd = ::open((p + "/source").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::std::string block(1 << 20, '\0');
    // The value is cut to one byte, so the pattern starts 3, 10, 17, passes 255 at i = 36, wraps
    // to 6 at i = 37 and repeats every 256 bytes.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
    for (size_t written = 0; written < COPY_SIZE; written += block.size())
      (void)!::write(fd, block.data(), block.size());
    ::close(fd);
    ::mkdir((p + "/listed").c_str(), 0755);
    // Names run from entry_0 to entry_99999. Their lengths add up to 600,000 bytes of prefix and
    // 488,890 digits, so each list function should total 1,088,890.
    for (int i = 0; i < LISTED; ++i) {
      const int f = ::open((p + "/listed/entry_" + ::std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ::close(f);
    }
    return p;
  }();
  return dir;
}
::std::string source() { return bench_dir() + "/source"; }
::std::string target() { return bench_dir() + "/target"; }
::std::string listed() { return bench_dir() + "/listed"; }
Path as_path(const ::std::string& s) {
  return Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
}

// Call this after the timing loop, when iterations() is the final count.
void count_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COPY_SIZE));
}

void copy_vesk(benchmark::State& state) {
  const ::std::string from = source(), to = target();
  for (auto _ : state) benchmark::DoNotOptimize(vesk::std::fs::copy(as_path(from), as_path(to)).unwrap());
  count_bytes(state);
}
void copy_std_filesystem(benchmark::State& state) {
  const ::std::string from = source(), to = target();
  for (auto _ : state) {
    ::std::error_code error;
    // The target is left in place between iterations, so without overwrite_existing every copy
    // after the first would end in an error and move no data.
    benchmark::DoNotOptimize(sfs::copy_file(from, to, sfs::copy_options::overwrite_existing, error));
  }
  count_bytes(state);
}

// The destination as a program would open it for a copy.
int open_target(const ::std::string& to) { return ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }

void copy_sendfile(benchmark::State& state) {
  const ::std::string from = source(), to = target();
  for (auto _ : state) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC), out = open_target(to);
    // With a null offset, sendfile reads from the input's own file position and advances it, so
    // each pass continues where the last one stopped. The request of 2,147,479,552 bytes exceeds
    // the file size; the loop ends on 0 at end of file or on -1.
    while (::sendfile(out, in, nullptr, 0x7FFFF000) > 0) {
    }
    ::close(in);
    ::close(out);
  }
  count_bytes(state);
}
void copy_copy_file_range(benchmark::State& state) {
  const ::std::string from = source(), to = target();
  for (auto _ : state) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC), out = open_target(to);
    // Null offsets make the call use and advance both files' positions. The request is 1 GiB, four
    // times the file, so the kernel decides how much each call moves, and 0 marks the end of the
    // input.
    while (::copy_file_range(in, nullptr, out, nullptr, 0x40000000, 0) > 0) {
    }
    ::close(in);
    ::close(out);
  }
  count_bytes(state);
}
void copy_read_write(benchmark::State& state) {
  const ::std::string from = source(), to = target();
  // When reads fill the buffer, the file takes 4096 read and write pairs, then one last read that
  // returns 0.
  static char buffer[64 << 10];
  for (auto _ : state) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC), out = open_target(to);
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0) (void)!::write(out, buffer, static_cast<size_t>(n));
    ::close(in);
    ::close(out);
  }
  count_bytes(state);
}

// Returns the sum of the name lengths, as the two peers below do, so check_dirs can compare the
// three listings by one number.
size_t list_vesk() {
  size_t total = 0;
  auto dir = vesk::std::fs::read_dir(as_path(listed())).unwrap();
  for (auto entry : dir) total += entry.value().file_name_ref().len();
  return total;
}
size_t list_std_filesystem() {
  size_t total = 0;
  // directory_iterator leaves out the dot and dot-dot entries by itself. filename() builds a new
  // path for each entry, and that cost is part of what is timed.
  for (const sfs::directory_entry& e : sfs::directory_iterator(listed())) total += e.path().filename().native().size();
  return total;
}
size_t list_readdir() {
  size_t total = 0;
  DIR* d = ::opendir(listed().c_str());
  while (const dirent* e = ::readdir(d)) {
    // readdir also returns "." and "..", which would add 3 bytes to the total and break the match
    // with the other two. The test looks past the first dot, so a name such as ".a" or "..b" still
    // counts.
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    total += ::strlen(e->d_name);
  }
  ::closedir(d);
  return total;
}

void read_dir_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(list_vesk());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LISTED);
}
void read_dir_std_filesystem(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(list_std_filesystem());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LISTED);
}
void read_dir_readdir(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(list_readdir());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LISTED);
}

// 100 directories of 100 empty files each, under `root`.
void make_tree(const ::std::string& root) {
  ::mkdir(root.c_str(), 0755);
  for (int d = 0; d < 100; ++d) {
    const ::std::string sub = root + "/d" + ::std::to_string(d);
    ::mkdir(sub.c_str(), 0755);
    for (int f = 0; f < 100; ++f)
      ::close(::open((sub + "/f" + ::std::to_string(f)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  }
}
::std::string tree() { return bench_dir() + "/tree"; }

void remove_dir_all_vesk(benchmark::State& state) {
  const ::std::string root = tree();
  for (auto _ : state) {
    // Each removal consumes the tree, so every iteration needs a new one, built while the clock is
    // stopped.
    state.PauseTiming();
    make_tree(root);
    state.ResumeTiming();
    vesk::std::fs::remove_dir_all(as_path(root)).unwrap();
  }
  // 10,100 items are the 10,000 files plus their 100 directories; the root itself is not counted.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10100);
}
void remove_dir_all_rm(benchmark::State& state) {
  const ::std::string command = "rm -rf '" + tree() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    make_tree(tree());
    state.ResumeTiming();
    // system() starts a shell that runs rm, so process start-up is inside the measured time. A
    // non-zero status marks the run as failed.
    if (::system(command.c_str()) != 0) state.SkipWithError("rm failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10100);
}

::std::string check_dirs() {
  // This comes first because the other paths are built on bench_dir(): with an empty name,
  // source() would be "/source" at the file system root.
  if (bench_dir().empty()) return "no bench directory";
  // The size is checked twice, once as the count copy returns and once as stat sees it on disk.
  if (vesk::std::fs::copy(as_path(source()), as_path(target())).unwrap() != COPY_SIZE) return "copy size differs";
  struct stat st;
  if (::stat(target().c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != COPY_SIZE) return "copied file differs";
  const size_t ours = list_vesk();
  if (ours != list_std_filesystem() || ours != list_readdir()) return "listings differ";
  make_tree(tree());
  if (vesk::std::fs::remove_dir_all(as_path(tree())).is_err()) return "remove_dir_all failed";
  struct stat gone;
  // lstat succeeding means the name still exists; it does not follow links, so even a dangling
  // link there would count.
  if (::lstat(tree().c_str(), &gone) == 0) return "tree not removed";
  return "";
}
// Nothing reads this constant; its initialiser is what registers the check at start-up.
[[maybe_unused]] const bool registered = register_check("dirs", check_dirs);

// Real time: the copies wait on the page cache and the disk as much as they
// compute.
BENCHMARK(copy_vesk)->Name("fs_copy_256mib/vesk")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_std_filesystem)->Name("fs_copy_256mib/std_filesystem")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_sendfile)->Name("fs_copy_256mib/sendfile")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_copy_file_range)->Name("fs_copy_256mib/copy_file_range")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_read_write)->Name("fs_copy_256mib/read_write_64k")->Unit(benchmark::kMillisecond)->UseRealTime();
// Without UseRealTime, these three are measured and scaled by CPU time, unlike the copies above.
BENCHMARK(read_dir_vesk)->Name("read_dir_100k/vesk")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_dir_std_filesystem)->Name("read_dir_100k/std_filesystem")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_dir_readdir)->Name("read_dir_100k/readdir")->Unit(benchmark::kMicrosecond);
// Real time: rm does its work in a child process.
BENCHMARK(remove_dir_all_vesk)->Name("remove_dir_all_10k/vesk")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(remove_dir_all_rm)->Name("remove_dir_all_10k/rm_rf")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vesk::bench

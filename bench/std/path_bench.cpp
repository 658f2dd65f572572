// Path operations against std::filesystem::path: walking the components of
// a deep path given as text, join, parent, extension and comparison of two long paths
// that differ only in their last component. Ours answer with views where
// the peer builds new paths; both sides do the same lexical work.
#include "support/check.h"

#include "std/src/path/path.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace vesk::bench {
namespace {

using Path = vesk::std::path::Path;
namespace sfs = ::std::filesystem;

const char DEEP[] = "/usr/local/lib/x86_64-linux-gnu/vesk/plugins/./archive//libvesk_archive.so.1.2";
const char BASE[] = "/home/user/projects/vesk/library/std/src";
const char CHILD[] = "path/components.cpp";
const char LEFT[] = "/home/user/projects/vesk/library/std/src/path/components.cpp";
const char RIGHT[] = "/home/user/projects/vesk/library/std/src/path/components.h";

usize component_bytes_vesk() {
  usize total = 0;
  auto c = Path(DEEP).components();
  for (auto x = c.next(); x.is_some(); x = c.next()) total += x->as_os_str().len();
  return total;
}
usize component_bytes_std(const sfs::path& p) {
  usize total = 0;
  for (const auto& part : p) total += part.native().size();
  return total;
}

void path_components_vesk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(component_bytes_vesk());
}
// The peer splits a path into its parts when it is built, so walking a
// path given as text includes building it; the walk of an already built
// path is the separate row `std_filesystem_prebuilt`.
void path_components_std(benchmark::State& state) {
  for (auto _ : state) {
    const sfs::path p(DEEP);
    benchmark::DoNotOptimize(component_bytes_std(p));
  }
}
void path_components_std_prebuilt(benchmark::State& state) {
  const sfs::path p(DEEP);
  for (auto _ : state) benchmark::DoNotOptimize(component_bytes_std(p));
}

void path_join_vesk(benchmark::State& state) {
  for (auto _ : state) {
    auto joined = Path(BASE).join(Path(CHILD));
    benchmark::DoNotOptimize(joined.as_bytes().data());
  }
}
void path_join_std(benchmark::State& state) {
  const sfs::path base(BASE), child(CHILD);
  for (auto _ : state) {
    sfs::path joined = base / child;
    benchmark::DoNotOptimize(joined.native().data());
  }
}

void path_parent_vesk(benchmark::State& state) {
  const Path p(LEFT);
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(p.parent()->len());
  }
}
void path_parent_std(benchmark::State& state) {
  const sfs::path p(LEFT);
  for (auto _ : state) benchmark::DoNotOptimize(p.parent_path().native().size());
}

void path_extension_vesk(benchmark::State& state) {
  const Path p(LEFT);
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(p.extension()->len());
  }
}
void path_extension_std(benchmark::State& state) {
  const sfs::path p(LEFT);
  for (auto _ : state) benchmark::DoNotOptimize(p.extension().native().size());
}

void path_compare_vesk(benchmark::State& state) {
  const Path a(LEFT), b(RIGHT);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize((a <=> b) < 0);
  }
}
void path_compare_std(benchmark::State& state) {
  const sfs::path a(LEFT), b(RIGHT);
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}

::std::string check_paths() {
  if (component_bytes_vesk() != component_bytes_std(sfs::path(DEEP)) - 1) // the peer counts "." as a part
    return "component bytes differ";
  if (Path(BASE).join(Path(CHILD)).as_path() != Path(LEFT)) return "join differs";
  if (Path(LEFT).parent()->len() != sfs::path(LEFT).parent_path().native().size()) return "parent differs";
  if (Path(LEFT).extension()->len() + 1 != sfs::path(LEFT).extension().native().size()) return "extension differs";
  if (((Path(LEFT) <=> Path(RIGHT)) < 0) != (sfs::path(LEFT).compare(sfs::path(RIGHT)) < 0)) return "order differs";
  return "";
}
[[maybe_unused]] const bool registered = register_check("path", check_paths);

BENCHMARK(path_components_vesk)->Name("path_components/vesk");
BENCHMARK(path_components_std)->Name("path_components/std_filesystem");
BENCHMARK(path_components_std_prebuilt)->Name("path_components/std_filesystem_prebuilt");
BENCHMARK(path_join_vesk)->Name("path_join/vesk");
BENCHMARK(path_join_std)->Name("path_join/std_filesystem");
BENCHMARK(path_parent_vesk)->Name("path_parent/vesk");
BENCHMARK(path_parent_std)->Name("path_parent/std_filesystem");
BENCHMARK(path_extension_vesk)->Name("path_extension/vesk");
BENCHMARK(path_extension_std)->Name("path_extension/std_filesystem");
BENCHMARK(path_compare_vesk)->Name("path_compare/vesk");
BENCHMARK(path_compare_std)->Name("path_compare/std_filesystem");

} // namespace
} // namespace vesk::bench

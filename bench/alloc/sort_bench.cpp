// Slice sorting against the sorts a C++ program would otherwise call:
// - sort_unstable against pdqsort_branchless and std::sort;
// - the stable sort against std::stable_sort and Boost's flat_stable_sort;
// - on sorted and reversed input, both against one pass over the same data
//   (a checksum loop), which is what a sort that detects the run should
//   cost.
// Inputs: 1,000,000 u64 (random, sorted, reversed, few distinct values,
// saw-tooth), 200,000 strings (string slices into one text pool, compared
// bytewise) and 200,000 32-byte records ordered by their first word. Every
// iteration restores the input outside the timed region and sorts it.
#include "alloc/src/slice/sort.h"
#include "core/src/slice/sort_unstable.h"
#include "core/src/str/str.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>
#include <boost/sort/flat_stable_sort/flat_stable_sort.hpp>
#include <pdqsort.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize U64_LEN = 1'000'000;
constexpr usize STRING_COUNT = 200'000;
constexpr usize RECORD_COUNT = 200'000;

struct Record {
  u64 key;
  u64 payload[3];
};
static_assert(sizeof(Record) == 32);

// The orders as function objects, so that every sort inlines them.
constexpr auto record_less = [](const Record& a, const Record& b) { return a.key < b.key; };

constexpr auto str_less = [](const Str& a, const Str& b) {
  const usize n = a.len() < b.len() ? a.len() : b.len();
  const int c = std::memcmp(a.char_data(), b.char_data(), n);
  return c != 0 ? c < 0 : a.len() < b.len();
};

enum class Shape { Random, Sorted, Reversed, FewDistinct, SawTooth };

std::vector<u64> make_u64(Shape shape) {
  std::vector<u64> v(U64_LEN);
  Random random{7};
  for (usize i = 0; i < U64_LEN; ++i) {
    switch (shape) {
    case Shape::Random: v[i] = random.next(); break;
    case Shape::Sorted: v[i] = i; break;
    case Shape::Reversed: v[i] = U64_LEN - i; break;
    case Shape::FewDistinct: v[i] = random.next() % 16; break;
    case Shape::SawTooth: v[i] = i % 10'000; break; // 100 ascending teeth
    }
  }
  return v;
}

const std::vector<u64>& u64_input(Shape shape) {
  static const std::vector<u64> inputs[] = {make_u64(Shape::Random), make_u64(Shape::Sorted), make_u64(Shape::Reversed),
                                            make_u64(Shape::FewDistinct), make_u64(Shape::SawTooth)};
  return inputs[static_cast<int>(shape)];
}

// Random lower-case words of 4 to 24 letters, some sharing long prefixes.
const std::vector<Str>& string_input() {
  static const std::string pool = [] {
    std::string text;
    Random random{11};
    for (usize i = 0; i < STRING_COUNT; ++i) {
      const u32 len = random.between(4, 24);
      const bool prefixed = random.below(4) == 0;
      for (u32 k = 0; k < len; ++k) text += prefixed && k < 8 ? 'm' : static_cast<char>('a' + random.below(26));
      text += '\n';
    }
    return text;
  }();
  static const std::vector<Str> strings = [] {
    std::vector<Str> out;
    usize start = 0;
    for (usize i = 0; i < pool.size(); ++i) {
      if (pool[i] != '\n') continue;
      out.push_back(Str::from_utf8_unchecked(pool.data() + start, i - start));
      start = i + 1;
    }
    return out;
  }();
  return strings;
}

const std::vector<Record>& record_input() {
  static const std::vector<Record> records = [] {
    std::vector<Record> out(RECORD_COUNT);
    Random random{13};
    for (usize i = 0; i < RECORD_COUNT; ++i) out[i] = Record{random.next() % 50'000, {i, random.next(), 0}};
    return out;
  }();
  return records;
}

// The sorts under test, each over a std::vector with a less-than function.
enum class Variant { Vesk, Pdqsort, StdSort, VeskStable, StdStable, FlatStable };

template <class T, class F> void run_sort(Variant variant, std::vector<T>& v, F less) {
  switch (variant) {
  case Variant::Vesk: sort_unstable_by(SliceMut<T>(v.data(), v.size()), less); break;
  case Variant::Pdqsort: pdqsort_branchless(v.begin(), v.end(), less); break;
  case Variant::StdSort: std::sort(v.begin(), v.end(), less); break;
  case Variant::VeskStable: sort_by(SliceMut<T>(v.data(), v.size()), less); break;
  case Variant::StdStable: std::stable_sort(v.begin(), v.end(), less); break;
  case Variant::FlatStable: boost::sort::flat_stable_sort(v.begin(), v.end(), less); break;
  }
}

template <class T, class F>
void bench_sort(benchmark::State& state, const std::vector<T>& input, Variant variant, F less) {
  std::vector<T> v(input.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), v.begin());
    state.ResumeTiming();
    run_sort(variant, v, less);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(input.size()));
}

// One pass over the data: what reading it once costs, as a floor for
// inputs that are already one run.
void bench_one_pass(benchmark::State& state, const std::vector<u64>& input) {
  std::vector<u64> v(input.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), v.begin());
    state.ResumeTiming();
    u64 sum = 0;
    for (const u64 x : v) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(input.size()));
}

constexpr auto u64_less = [](u64 a, u64 b) { return a < b; };

struct Registration {
  Registration() {
    const struct {
      const char* name;
      Shape shape;
    } shapes[] = {{"u64_random", Shape::Random},
                  {"u64_sorted", Shape::Sorted},
                  {"u64_reversed", Shape::Reversed},
                  {"u64_few_distinct", Shape::FewDistinct},
                  {"u64_saw_tooth", Shape::SawTooth}};
    const struct {
      const char* peer;
      Variant variant;
      bool stable;
    } variants[] = {{"vesk", Variant::Vesk, false},
                    {"pdqsort_branchless", Variant::Pdqsort, false},
                    {"std_sort", Variant::StdSort, false},
                    {"vesk", Variant::VeskStable, true},
                    {"std_stable_sort", Variant::StdStable, true},
                    {"flat_stable_sort", Variant::FlatStable, true}};
    for (const auto& shape : shapes) {
      for (const auto& variant : variants) {
        const std::string name =
            std::string(variant.stable ? "sort_stable_" : "sort_unstable_") + shape.name + "/" + variant.peer;
        const Shape s = shape.shape;
        const Variant v = variant.variant;
        benchmark::RegisterBenchmark(name.c_str(), [s, v](benchmark::State& state) {
          bench_sort(state, u64_input(s), v, u64_less);
        })->Unit(benchmark::kMillisecond);
      }
      if (shape.shape == Shape::Sorted || shape.shape == Shape::Reversed) {
        for (const char* kind : {"sort_unstable_", "sort_stable_"}) {
          const Shape s = shape.shape;
          benchmark::RegisterBenchmark((std::string(kind) + shape.name + "/one_pass").c_str(),
                                       [s](benchmark::State& state) { bench_one_pass(state, u64_input(s)); })
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
    for (const auto& variant : variants) {
      const Variant v = variant.variant;
      const std::string kind = variant.stable ? "sort_stable_" : "sort_unstable_";
      benchmark::RegisterBenchmark((kind + "strings/" + variant.peer).c_str(), [v](benchmark::State& state) {
        bench_sort(state, string_input(), v, str_less);
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((kind + "records/" + variant.peer).c_str(), [v](benchmark::State& state) {
        bench_sort(state, record_input(), v, record_less);
      })->Unit(benchmark::kMillisecond);
    }
  }
} registration;

// Every variant must produce the same order: for the stable sorts the same
// sequence exactly (records with equal keys in input order), for the
// unstable ones the same keys.
template <class T, class F, class Same>
std::string check_one(const char* what, const std::vector<T>& input, F less, Same same) {
  std::vector<T> expected = input;
  std::stable_sort(expected.begin(), expected.end(), less);
  for (const Variant variant : {Variant::Vesk, Variant::Pdqsort, Variant::StdSort, Variant::VeskStable,
                                Variant::StdStable, Variant::FlatStable}) {
    std::vector<T> v = input;
    run_sort(variant, v, less);
    const bool stable =
        variant == Variant::VeskStable || variant == Variant::StdStable || variant == Variant::FlatStable;
    for (usize i = 0; i < v.size(); ++i) {
      const bool ok = stable ? same(v[i], expected[i]) : !less(v[i], expected[i]) && !less(expected[i], v[i]);
      if (!ok)
        return std::string(what) + ": variant " + std::to_string(static_cast<int>(variant)) + " differs at " +
               std::to_string(i);
    }
  }
  return "";
}

std::string check_sorts() {
  for (const Shape shape : {Shape::Random, Shape::Sorted, Shape::Reversed, Shape::FewDistinct, Shape::SawTooth}) {
    const std::string mismatch = check_one("u64", u64_input(shape), u64_less, [](u64 a, u64 b) { return a == b; });
    if (!mismatch.empty()) return mismatch;
  }
  std::string mismatch = check_one("strings", string_input(), str_less, [](Str a, Str b) { return a == b; });
  if (!mismatch.empty()) return mismatch;
  return check_one("records", record_input(), record_less,
                   [](const Record& a, const Record& b) { return a.key == b.key && a.payload[0] == b.payload[0]; });
}

[[maybe_unused]] const bool registered = register_check("sort", check_sorts);

} // namespace
} // namespace vesk::bench

// The ordered map's one-step build, walks and ranges, and the ordered set's
// intersection, each against the peer a user would otherwise pick:
// - building 1,000,000 u64 entries from a vector, sorted and in random
//   order, against abseil's B-tree map built by its range constructor; and
//   iterating each map so built;
// - 100 entries from each of 1,000 random start keys of a 1,000,000-entry
//   map (a range from an included bound against abseil's lower_bound and
//   walk), and a backward walk of the whole map against abseil's reverse
//   iteration, both on the maps built from the sorted input, which are
//   compact on either side;
// - the intersection of two 100,000-element sets (about half shared)
//   against std::set_intersection over two sorted vectors.
// Time is per entry (per start key for the ranges). Making the input vector
// and destroying the maps are not timed.
#include "support/check.h"
#include "support/random.h"
#include "vesk/collections.h"

#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vesk::bench {
namespace {

using collections::included;
using collections::KeyValue;
using collections::UNBOUNDED;
using Map = BTreeMap<u64, u64>;
using Absl = absl::btree_map<u64, u64>;
using Pairs = std::vector<std::pair<u64, u64>>;

constexpr usize ENTRIES = 1000000;

// The first call makes both vectors, whichever is asked for. random_pairs has to be declared first
// because sorted_pairs starts as a copy of it. Both hold the same entries, each key with its draw
// number 0 to 999,999 as value, so sorting changes only the order.
const Pairs& input(bool sorted) {
  static const Pairs random_pairs = [] {
    Pairs out;
    Random random{41};
    for (usize i = 0; i < ENTRIES; ++i) out.emplace_back(random.next(), i);
    return out;
  }();
  static const Pairs sorted_pairs = [] {
    Pairs out = random_pairs;
    std::sort(out.begin(), out.end());
    return out;
  }();
  return sorted ? sorted_pairs : random_pairs;
}

// Copies the pairs into the vector type that Map::from takes over. The capacity is set up front,
// so the pushes need not regrow the buffer.
alloc::vec::Vec<KeyValue<u64, u64>> as_entries(const Pairs& pairs) {
  auto out = alloc::vec::Vec<KeyValue<u64, u64>>::with_capacity(pairs.size());
  for (const auto& [key, value] : pairs) out.push(KeyValue<u64, u64>{key, value});
  return out;
}

Map vesk_built(const Pairs& pairs) { return Map::from(as_entries(pairs)); }
Absl absl_built(const Pairs& pairs) { return Absl(pairs.begin(), pairs.end()); }

u64 sum(const Map& map) {
  u64 total = 0;
  for (auto [key, value] : map) total += value;
  return total;
}
u64 sum(const Absl& map) {
  u64 total = 0;
  for (const auto& [key, value] : map) total += value;
  return total;
}

// Times the one-step build alone. Map::from is given the vector by move, so every iteration
// prepares a new one with the clock stopped.
void build_vesk(benchmark::State& state, bool sorted) {
  const Pairs& pairs = input(sorted);
  for (auto _ : state) {
    state.PauseTiming();
    auto entries = as_entries(pairs);
    state.ResumeTiming();
    Map map = Map::from(std::move(entries));
    benchmark::DoNotOptimize(&map);
    state.PauseTiming();
    // The map is declared in the loop body and is destroyed after the clock resumes. Clearing it
    // here takes the release of its entries out of the measurement and leaves only an empty map to
    // destroy.
    map.clear();
    // The emptied vector's buffer is freed outside the timed part too.
    entries = alloc::vec::Vec<KeyValue<u64, u64>>();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * pairs.size()));
}
// The range constructor only reads the pairs, so nothing has to be prepared in each iteration and
// the clock stops just for the clearing.
void build_absl(benchmark::State& state, bool sorted) {
  const Pairs& pairs = input(sorted);
  for (auto _ : state) {
    Absl map(pairs.begin(), pairs.end());
    benchmark::DoNotOptimize(&map);
    state.PauseTiming();
    map.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * pairs.size()));
}

// The maps of the walking rows, built once.
const Map& vesk_map(bool sorted) {
  static const Map random_map = vesk_built(input(false));
  static const Map sorted_map = vesk_built(input(true));
  return sorted ? sorted_map : random_map;
}
// Both maps are made on the first call, whichever is asked for, from the same input vectors as
// vesk_map.
const Absl& absl_map(bool sorted) {
  static const Absl random_map = absl_built(input(false));
  static const Absl sorted_map = absl_built(input(true));
  return sorted ? sorted_map : random_map;
}

constexpr usize STARTS = 1000;
constexpr usize RANGE_LEN = 100;
// The start keys come from a different seed than the map's keys, so a start will hardly ever be a
// stored key. Both variants walk from the same list.
const std::vector<u64>& starts() {
  static const std::vector<u64> out = [] {
    std::vector<u64> keys;
    Random random{43};
    for (usize i = 0; i < STARTS; ++i) keys.push_back(random.next());
    return keys;
  }();
  return out;
}

// For each start, adds the values of up to 100 entries, beginning with the first key not below the
// start. A start near the largest key may find fewer, and then the walk ends early. One call
// visits at most 1,000 * 100 = 100,000 entries.
u64 ranges_vesk(const Map& map) {
  u64 total = 0;
  for (u64 start : starts()) {
    auto walk = map.range(included(start), UNBOUNDED);
    for (usize i = 0; i < RANGE_LEN; ++i) {
      auto entry = walk.next();
      if (entry.is_none()) break;
      total += entry->value;
    }
  }
  return total;
}
u64 ranges_absl(const Absl& map) {
  u64 total = 0;
  for (u64 start : starts()) {
    // lower_bound finds the first key that is not less than the start, the same entry an included
    // lower bound begins with.
    auto it = map.lower_bound(start);
    for (usize i = 0; i < RANGE_LEN && it != map.end(); ++i, ++it) total += it->second;
  }
  return total;
}

u64 backward_vesk(const Map& map) {
  u64 total = 0;
  // next_back takes entries from the end of the walk, so the largest key comes first. The loop
  // ends when it returns an empty option.
  auto walk = map.iter();
  while (auto entry = walk.next_back()) total += entry->value;
  return total;
}
u64 backward_absl(const Absl& map) {
  u64 total = 0;
  for (auto it = map.rbegin(); it != map.rend(); ++it) total += it->second;
  return total;
}

// Two sets of 100,000 keys drawn from 150,000: about two thirds shared.
constexpr usize SET_SIZE = 100000;
// Draws with repeats: 100,000 draws from 150,000 possible keys leave about 73,000 distinct ones in
// each list, of which about 35,500 are in both. The index must be 0 or 1, here and in the two
// functions below.
const std::vector<u64>& set_keys(int which) {
  static const std::vector<u64> sets[2] = {[] {
                                             std::vector<u64> keys;
                                             Random random{47};
                                             while (keys.size() < SET_SIZE) keys.push_back(random.next() % 150000);
                                             return keys;
                                           }(),
                                           [] {
                                             std::vector<u64> keys;
                                             Random random{53};
                                             while (keys.size() < SET_SIZE) keys.push_back(random.next() % 150000);
                                             return keys;
                                           }()};
  return sets[which];
}
// Inserts the drawn keys one by one in draw order. The set keeps a repeated key once, and what
// insert returns is not needed.
const BTreeSet<u64>& vesk_set(int which) {
  static const BTreeSet<u64> sets[2] = {[] {
                                          BTreeSet<u64> set;
                                          for (u64 key : set_keys(0)) (void)set.insert(key);
                                          return set;
                                        }(),
                                        [] {
                                          BTreeSet<u64> set;
                                          for (u64 key : set_keys(1)) (void)set.insert(key);
                                          return set;
                                        }()};
  return sets[which];
}
// The same keys as vesk_set, as a sorted vector without repeats. std::set_intersection needs
// sorted input, and it would write a key twice if both sides held it twice, which a set does not
// do.
const std::vector<u64>& sorted_set(int which) {
  static const std::vector<u64> sets[2] = {[] {
                                             // Works on a copy, since set_keys must keep its draw
                                             // order for vesk_set.
                                             auto keys = set_keys(0);
                                             std::sort(keys.begin(), keys.end());
                                             keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                                             return keys;
                                           }(),
                                           [] {
                                             auto keys = set_keys(1);
                                             std::sort(keys.begin(), keys.end());
                                             keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                                             return keys;
                                           }()};
  return sets[which];
}

u64 intersect_vesk() {
  u64 total = 0;
  auto both = vesk_set(0).intersection(vesk_set(1));
  while (auto key = both.next()) total += *key;
  return total;
}
// Sums what std::set_intersection writes, so neither side stores a result.
struct SumOutput {
  using iterator_category = std::output_iterator_tag;
  using value_type = void;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = void;
  // A pointer rather than a number, because the algorithm takes and returns the iterator by value:
  // all copies have to add to the one total in intersect_std.
  u64* total;
  // Returns the iterator itself, so that the algorithm's assignment through *out reaches operator=
  // below, which adds the key. Advancing has nothing to do, as there is no position.
  SumOutput& operator*() { return *this; }
  SumOutput& operator=(u64 key) {
    *total += key;
    return *this;
  }
  SumOutput& operator++() { return *this; }
  SumOutput operator++(int) { return *this; }
};
u64 intersect_std() {
  u64 total = 0;
  const auto& a = sorted_set(0);
  const auto& b = sorted_set(1);
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), SumOutput{&total});
  return total;
}

// Runs the callable once per iteration and hands its result to DoNotOptimize, so the work behind
// it is kept. items is how many entries or starts one run counts for: 10 iterations over STARTS
// report 10,000 items.
template <class F> void per_item(benchmark::State& state, usize items, F&& run) {
  for (auto _ : state) benchmark::DoNotOptimize(run());
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * items));
}

// Registers the rows during static initialization. The outer lambdas run later and therefore copy
// sorted; the inner ones may refer to it because per_item finishes before the outer call returns.
const bool registered = [] {
  for (bool sorted : {true, false}) {
    const std::string subject = sorted ? "u64_sorted_1m" : "u64_random_1m";
    benchmark::RegisterBenchmark(("btree_build_" + subject + "/vesk").c_str(),
                                 [=](benchmark::State& state) { build_vesk(state, sorted); });
    benchmark::RegisterBenchmark(("btree_build_" + subject + "/absl").c_str(),
                                 [=](benchmark::State& state) { build_absl(state, sorted); });
    benchmark::RegisterBenchmark(("btree_iterate_built_" + subject + "/vesk").c_str(), [=](benchmark::State& state) {
      per_item(state, ENTRIES, [&] { return sum(vesk_map(sorted)); });
    });
    benchmark::RegisterBenchmark(("btree_iterate_built_" + subject + "/absl").c_str(), [=](benchmark::State& state) {
      per_item(state, ENTRIES, [&] { return sum(absl_map(sorted)); });
    });
  }
  // The range and backward rows use the maps built from sorted input and count differently: a
  // range row counts its 1,000 start keys, the backward row all 1,000,000 entries.
  benchmark::RegisterBenchmark("btree_range_100_u64_1m/vesk", [](benchmark::State& state) {
    per_item(state, STARTS, [] { return ranges_vesk(vesk_map(true)); });
  });
  benchmark::RegisterBenchmark("btree_range_100_u64_1m/absl", [](benchmark::State& state) {
    per_item(state, STARTS, [] { return ranges_absl(absl_map(true)); });
  });
  benchmark::RegisterBenchmark("btree_iterate_backward_u64_1m/vesk", [](benchmark::State& state) {
    per_item(state, ENTRIES, [] { return backward_vesk(vesk_map(true)); });
  });
  benchmark::RegisterBenchmark("btree_iterate_backward_u64_1m/absl", [](benchmark::State& state) {
    per_item(state, ENTRIES, [] { return backward_absl(absl_map(true)); });
  });
  benchmark::RegisterBenchmark("btree_set_intersection_100k/vesk",
                               [](benchmark::State& state) { per_item(state, SET_SIZE, intersect_vesk); });
  benchmark::RegisterBenchmark("btree_set_intersection_100k/std_set_intersection",
                               [](benchmark::State& state) { per_item(state, SET_SIZE, intersect_std); });
  return true;
}();

// Every variant must give the same answers.
std::string check_btree_ops() {
  for (bool sorted : {true, false}) {
    if (sum(vesk_map(sorted)) != sum(absl_map(sorted))) return "built maps differ";
    // The sum alone would miss the loss of the entry whose value is 0, so the sizes are compared
    // too.
    if (vesk_map(sorted).len() != absl_map(sorted).size()) return "built maps differ in size";
  }
  // Both sides return plain totals, so a difference shows that the walks visited other entries but
  // not which ones.
  if (ranges_vesk(vesk_map(true)) != ranges_absl(absl_map(true))) return "ranges differ";
  if (backward_vesk(vesk_map(true)) != backward_absl(absl_map(true))) return "backward walks differ";
  if (intersect_vesk() != intersect_std()) return "intersections differ";
  return "";
}
const bool checked = register_check("btree_ops", check_btree_ops);

} // namespace
} // namespace vesk::bench

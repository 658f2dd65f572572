// The ordered map against abseil's B-tree map and std::map:
// insertion, lookup, in-order iteration and removal of
// - 1,000 and 1,000,000 random u64 keys (inserted, looked up and removed
//   each in its own random order),
// - 1,000 and 1,000,000 sequential u64 keys (0, 1, 2, ... in that order for
//   every operation),
// - 100,000 short text keys (8 to 16 random letters, random orders): our
//   String against std::string.
// Time is per key. Insertion starts from an empty map; building the map
// for the other operations and destroying it are not timed. Text keys are
// made before the timed part and moved into the map, so no variant pays
// for creating them.
#include "alloc/src/collections/btree/map.h"
#include "alloc/src/string/string.h"
#include "support/check.h"
#include "support/random.h"

#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::bench {
namespace {

// The keys of one row: in the order of insertion, of lookup and of removal.
template <class Key> struct KeySet {
  std::vector<Key> insert_order;
  std::vector<Key> lookup_order;
  std::vector<Key> remove_order;
};

// Fisher-Yates shuffle driven by the seed, so one seed applied to equal vectors of one length
// gives one order. With three keys, slot 2 is swapped with one of slots 0 to 2, then slot 1 with
// slot 0 or 1. An empty or one-key vector is left as it is.
template <class Key> void shuffle(std::vector<Key>& keys, u64 seed) {
  Random random{seed};
  for (usize i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[random.next() % i]);
}

// Makes a row's keys on first use and keeps them under (count, sequential), so all variants of a
// row work on the same keys. The returned reference stays valid when later calls add other rows,
// because std::map does not move its elements on insertion.
const KeySet<u64>& u64_keys(usize count, bool sequential) {
  static std::map<std::pair<usize, bool>, KeySet<u64>> made;
  auto found = made.find({count, sequential});
  if (found != made.end()) return found->second;
  KeySet<u64> keys;
  // Each row gets its own seed: 1,000 random keys use 2000, 1,000,000 use 2000000. The sequential
  // rows draw nothing from the generator.
  Random random{count * 2 + sequential};
  for (usize i = 0; i < count; ++i) keys.insert_order.push_back(sequential ? i : random.next());
  keys.lookup_order = keys.insert_order;
  keys.remove_order = keys.insert_order;
  // Both orders start as copies of the insertion order and are shuffled with different seeds. With
  // one seed for both, lookup and removal would walk the keys in the same order.
  if (!sequential) {
    shuffle(keys.lookup_order, 17);
    shuffle(keys.remove_order, 23);
  }
  return made.emplace(std::make_pair(count, sequential), std::move(keys)).first->second;
}

constexpr usize TEXT_KEYS = 100000;
const KeySet<std::string>& text_keys() {
  static const KeySet<std::string> keys = [] {
    KeySet<std::string> out;
    Random random{99};
    std::vector<std::string> all;
    while (all.size() < TEXT_KEYS) {
      std::string key(random.between(8, 16), ' ');
      for (char& c : key) c = static_cast<char>('a' + random.below(26));
      all.push_back(std::move(key));
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first. Without repeats
    // each key keeps exactly one value and is removed exactly once, whatever a map does when a key
    // is inserted again.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // Undoes the alphabetical order the sort left behind; otherwise insertion would run through
    // ascending keys.
    shuffle(all, 5);
    out.insert_order = all;
    out.lookup_order = all;
    out.remove_order = all;
    shuffle(out.lookup_order, 6);
    shuffle(out.remove_order, 7);
    return out;
  }();
  return keys;
}

// Borrows the bytes without copying or checking them: the text must outlive the result and must
// already be valid UTF-8. The keys passed here consist of the letters a to z only.
Str as_str(const std::string& text) { return Str::from_utf8_unchecked(text.data(), text.size()); }

// One adapter per map: the key type it stores, how a benchmark key becomes
// one, and the four operations.
struct VeskU64 {
  using Map = BTreeMap<u64, u64>;
  using Key = u64;
  static Key make(u64 key) { return key; }
  static void insert(Map& map, Key&& key, u64 value) { (void)map.insert(key, value); }
  // Returns 0 for a missing key. build hands out values from 1 upwards, so 0 cannot be confused
  // with a stored value.
  static u64 find(const Map& map, u64 key) {
    auto value = map.get(key);
    return value.is_some() ? *value : 0;
  }
  static u64 sum(const Map& map) {
    u64 total = 0;
    for (auto [key, value] : map) total += value;
    return total;
  }
  static bool erase(Map& map, u64 key) { return map.remove(key).is_some(); }
};
// Serves both absl::btree_map and std::map, which share the member functions used here.
template <class M> struct StdLikeU64 {
  using Map = M;
  using Key = u64;
  static Key make(u64 key) { return key; }
  // emplace leaves an existing entry as it is, so for a repeated key the first value would stay.
  static void insert(Map& map, Key&& key, u64 value) { map.emplace(key, value); }
  static u64 find(const Map& map, u64 key) {
    auto found = map.find(key);
    return found != map.end() ? found->second : 0;
  }
  static u64 sum(const Map& map) {
    u64 total = 0;
    for (const auto& [key, value] : map) total += value;
    return total;
  }
  // erase by key returns the number of entries removed, 0 or 1 in a map with unique keys.
  static bool erase(Map& map, u64 key) { return map.erase(key) != 0; }
};
using AbslU64 = StdLikeU64<absl::btree_map<u64, u64>>;
using StdMapU64 = StdLikeU64<std::map<u64, u64>>;

struct VeskText {
  using Map = BTreeMap<String, u64>;
  using Key = String;
  // Builds an owned String from the key's text. made_keys calls this ahead of the inserts, so
  // run_insert can do it with the clock stopped.
  static Key make(const std::string& key) { return String::from(as_str(key)); }
  static void insert(Map& map, Key&& key, u64 value) { (void)map.insert(std::move(key), value); }
  // Looks up through a borrowed view, so no String has to be built for each search; the
  // std::string adapter likewise passes its key by reference.
  static u64 find(const Map& map, const std::string& key) {
    auto value = map.get(as_str(key));
    return value.is_some() ? *value : 0;
  }
  // Adds the key lengths to the values so that the walk has to read the keys as well.
  // StdLikeText::sum does the same, which keeps the work and the totals comparable.
  static u64 sum(const Map& map) {
    u64 total = 0;
    for (auto [key, value] : map) total += value + key.len();
    return total;
  }
  static bool erase(Map& map, const std::string& key) { return map.remove(as_str(key)).is_some(); }
};
template <class M> struct StdLikeText {
  using Map = M;
  using Key = std::string;
  static Key make(const std::string& key) { return key; }
  static void insert(Map& map, Key&& key, u64 value) { map.emplace(std::move(key), value); }
  static u64 find(const Map& map, const std::string& key) {
    auto found = map.find(key);
    return found != map.end() ? found->second : 0;
  }
  static u64 sum(const Map& map) {
    u64 total = 0;
    for (const auto& [key, value] : map) total += value + key.size();
    return total;
  }
  static bool erase(Map& map, const std::string& key) { return map.erase(key) != 0; }
};
using AbslText = StdLikeText<absl::btree_map<std::string, u64>>;
using StdMapText = StdLikeText<std::map<std::string, u64>>;

// Turns benchmark keys into the adapter's own key type, keeping their order. Reserving first
// avoids regrowing the vector and moving the finished keys.
template <class Adapter, class Source> std::vector<typename Adapter::Key> made_keys(const std::vector<Source>& keys) {
  std::vector<typename Adapter::Key> out;
  out.reserve(keys.size());
  for (const Source& key : keys) out.push_back(Adapter::make(key));
  return out;
}

// Inserts the keys in insertion order with the values 1, 2, 3 and so on. The 1,000 sequential keys
// 0 to 999 thus get 1 to 1000, and Adapter::sum over them gives 500,500.
template <class Adapter, class Source> typename Adapter::Map build(const KeySet<Source>& keys) {
  typename Adapter::Map map;
  u64 value = 0;
  for (auto& key : made_keys<Adapter>(keys.insert_order)) Adapter::insert(map, std::move(key), ++value);
  return map;
}

// Times only the inserts into an empty map. Every iteration needs fresh keys, since the inserts
// may move them out of the vector.
template <class Adapter, class Source> void run_insert(benchmark::State& state, const KeySet<Source>& keys) {
  for (auto _ : state) {
    state.PauseTiming();
    auto made = made_keys<Adapter>(keys.insert_order);
    {
      // The inner block ends the map's life at its closing brace, where the clock is already
      // stopped, so destroying up to a million entries is not counted.
      typename Adapter::Map map;
      state.ResumeTiming();
      u64 value = 0;
      for (auto& key : made) Adapter::insert(map, std::move(key), ++value);
      benchmark::DoNotOptimize(&map);
      state.PauseTiming();
    }
    // Destroys the key objects while the clock is still stopped; for text keys they are the
    // moved-from strings.
    made.clear();
    // The clock must run again before the body ends, because the next iteration opens with
    // PauseTiming, which expects a running timer.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * keys.insert_order.size()));
}

template <class Adapter, class Source> void run_lookup(benchmark::State& state, const KeySet<Source>& keys) {
  // Built before the loop starts the clock and only read afterwards, so all iterations share one
  // map.
  const auto map = build<Adapter>(keys);
  for (auto _ : state) {
    u64 total = 0;
    // Adding up the values found makes the loop depend on the result of each lookup, so the
    // compiler cannot drop the searches.
    for (const auto& key : keys.lookup_order) total += Adapter::find(map, key);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * keys.lookup_order.size()));
}

template <class Adapter, class Source> void run_iterate(benchmark::State& state, const KeySet<Source>& keys) {
  const auto map = build<Adapter>(keys);
  for (auto _ : state) benchmark::DoNotOptimize(Adapter::sum(map));
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * keys.insert_order.size()));
}

// Removal empties the map, so each iteration builds a new one with the clock stopped. The clock
// runs just for the erase loop and is stopped again before the block destroys the map.
template <class Adapter, class Source> void run_remove(benchmark::State& state, const KeySet<Source>& keys) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto map = build<Adapter>(keys);
      state.ResumeTiming();
      usize removed = 0;
      // Each erase yields true or false, added as 1 or 0, so the total is the number of keys that
      // were present.
      for (const auto& key : keys.remove_order) removed += Adapter::erase(map, key);
      benchmark::DoNotOptimize(removed);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * keys.remove_order.size()));
}

struct U64Row {
  const char* name;
  usize count;
  bool sequential;
};
constexpr U64Row U64_ROWS[] = {{"u64_random_1k", 1000, false},
                               {"u64_random_1m", 1000000, false},
                               {"u64_sequential_1k", 1000, true},
                               {"u64_sequential_1m", 1000000, true}};

// Registers insert, lookup, iterate and remove for each row, under names such as
// btree_insert_u64_random_1k/vesk. The lambdas run later, so they keep copies of count and
// sequential. Keys are made when a benchmark is run, ahead of its timed loop, not at registration.
template <class Adapter> void register_u64(const char* variant) {
  for (const U64Row& row : U64_ROWS) {
    const std::string suffix = std::string(row.name) + "/" + variant;
    const usize count = row.count;
    const bool sequential = row.sequential;
    benchmark::RegisterBenchmark(("btree_insert_" + suffix).c_str(), [=](benchmark::State& state) {
      run_insert<Adapter>(state, u64_keys(count, sequential));
    });
    benchmark::RegisterBenchmark(("btree_lookup_" + suffix).c_str(), [=](benchmark::State& state) {
      run_lookup<Adapter>(state, u64_keys(count, sequential));
    });
    benchmark::RegisterBenchmark(("btree_iterate_" + suffix).c_str(), [=](benchmark::State& state) {
      run_iterate<Adapter>(state, u64_keys(count, sequential));
    });
    benchmark::RegisterBenchmark(("btree_remove_" + suffix).c_str(), [=](benchmark::State& state) {
      run_remove<Adapter>(state, u64_keys(count, sequential));
    });
  }
}

template <class Adapter> void register_text(const char* variant) {
  const std::string suffix = std::string("str_100k/") + variant;
  benchmark::RegisterBenchmark(("btree_insert_" + suffix).c_str(),
                               [](benchmark::State& state) { run_insert<Adapter>(state, text_keys()); });
  benchmark::RegisterBenchmark(("btree_lookup_" + suffix).c_str(),
                               [](benchmark::State& state) { run_lookup<Adapter>(state, text_keys()); });
  benchmark::RegisterBenchmark(("btree_iterate_" + suffix).c_str(),
                               [](benchmark::State& state) { run_iterate<Adapter>(state, text_keys()); });
  benchmark::RegisterBenchmark(("btree_remove_" + suffix).c_str(),
                               [](benchmark::State& state) { run_remove<Adapter>(state, text_keys()); });
}

// Runs during static initialization, so the benchmarks are registered before main begins.
const bool registered = [] {
  register_u64<VeskU64>("vesk");
  register_u64<AbslU64>("absl");
  register_u64<StdMapU64>("std_map");
  register_text<VeskText>("vesk");
  register_text<AbslText>("absl");
  register_text<StdMapText>("std_map");
  return true;
}();

// Every variant must see the same keys in the same order, find the same
// values and remove every key exactly once.
template <class Adapter, class Source> std::vector<u64> outcome(const KeySet<Source>& keys) {
  // The result holds the sum, one value per lookup and the number removed: 1,002 numbers for a row
  // of 1,000 keys. Removal has to come last, as it empties the map the other steps read.
  auto map = build<Adapter>(keys);
  std::vector<u64> out{Adapter::sum(map)};
  for (const auto& key : keys.lookup_order) out.push_back(Adapter::find(map, key));
  usize removed = 0;
  for (const auto& key : keys.remove_order) removed += Adapter::erase(map, key);
  out.push_back(removed);
  return out;
}

// Compares our outcome with both peers for each u64 row and then for the text keys, and returns
// the first difference as a message. An empty string means that all agree.
std::string check_btree() {
  for (const U64Row& row : U64_ROWS) {
    const auto& keys = u64_keys(row.count, row.sequential);
    const auto ours = outcome<VeskU64>(keys);
    if (ours != outcome<AbslU64>(keys)) return std::string(row.name) + ": differs from absl::btree_map";
    if (ours != outcome<StdMapU64>(keys)) return std::string(row.name) + ": differs from std::map";
  }
  const auto ours = outcome<VeskText>(text_keys());
  if (ours != outcome<AbslText>(text_keys())) return "str_100k: differs from absl::btree_map";
  if (ours != outcome<StdMapText>(text_keys())) return "str_100k: differs from std::map";
  return "";
}
const bool checked = register_check("btree", check_btree);

} // namespace
} // namespace vesk::bench

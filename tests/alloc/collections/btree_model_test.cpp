// BTreeMap against std::map: random operations mirrored on both, with the
// tree's invariants checked after every one; key orders that are not total
// orders; destructors that panic while the map is destroyed.

#include "alloc/collections/btree_check.h"
#include "alloc/src/collections/btree/map.h"
#include "core/src/panicking/panicking.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::check_tree;

template <class K, class V, class Make> void run_model(u32 seed, int steps, int key_range, Make make_key) {
  BTreeMap<K, V> map;
  ::std::map<K, V> model;
  ::std::mt19937 random(seed); // 32-bit results
  auto same_contents = [&] {
    auto it = model.begin();
    usize count = 0;
    for (auto [key, value] : map) {
      if (it == model.end() || !(key == it->first) || !(value == it->second)) return false;
      ++it;
      ++count;
    }
    return it == model.end() && count == model.size();
  };
  for (int step = 0; step < steps; ++step) {
    // Phases of growth and shrinkage, so the root both grows and goes.
    const bool growing = (step / 2000) % 2 == 0;
    const K key = make_key(static_cast<int>(random() % static_cast<u32>(key_range)));
    const V value = static_cast<V>(random());
    const u32 op = static_cast<u32>(random() % 10);
    if (op < (growing ? 5u : 2u)) {
      Option<V> old = map.insert(key, value);
      auto found = model.find(key);
      ASSERT_EQ(old.is_some(), found != model.end()) << "step " << step;
      if (old.is_some()) {
        EXPECT_EQ(*old, found->second);
        found->second = value;
      } else {
        model.emplace(key, value);
      }
    } else if (op < 8) {
      Option<V> removed = map.remove(key);
      auto found = model.find(key);
      ASSERT_EQ(removed.is_some(), found != model.end()) << "step " << step;
      if (removed.is_some()) {
        EXPECT_EQ(*removed, found->second);
        model.erase(found);
      }
    } else if (op == 8) {
      auto entry = map.entry(key);
      auto found = model.find(key);
      ASSERT_EQ(entry.is_occupied(), found != model.end()) << "step " << step;
      if (entry.is_occupied() && random() % 2 == 0) {
        EXPECT_EQ(entry.occupied().remove(), found->second);
        model.erase(found);
      } else {
        ::std::move(entry).or_insert(value);
        model.emplace(key, value);
      }
    } else {
      Option<const V&> got = map.get(key);
      auto found = model.find(key);
      ASSERT_EQ(got.is_some(), found != model.end()) << "step " << step;
      if (got.is_some()) {
        EXPECT_EQ(*got, found->second);
      }
    }
    ASSERT_EQ(map.len(), model.size()) << "step " << step;
    check_tree(map);
    if (::testing::Test::HasFailure()) FAIL() << "seed " << seed << " step " << step;
    if (step % 97 == 0) {
      ASSERT_TRUE(same_contents()) << "seed " << seed << " step " << step;
    }
  }
  ASSERT_TRUE(same_contents());
  // Empty it in a random order down to no entries at all.
  ::std::vector<K> left;
  for (const auto& [key, value] : model) left.push_back(key);
  ::std::shuffle(left.begin(), left.end(), random);
  for (const K& key : left) {
    ASSERT_TRUE(map.remove(key).is_some());
    check_tree(map);
  }
  EXPECT_TRUE(map.is_empty());
  EXPECT_EQ(map.root().height, 0u);
}

TEST(BTreeMapModel, IntegerKeysAgainstStdMap) {
  for (u32 seed : {1u, 2u, 3u, 4u, 5u}) {
    run_model<u64, u64>(seed, 12000, seed % 2 ? 3000 : 400, [](int k) { return static_cast<u64>(k); });
    if (HasFatalFailure()) return;
  }
}

// std::string keys move one by one (their bytes may not be copied), which
// the integer keys never exercise.
TEST(BTreeMapModel, ElementWiseMovedKeysAgainstStdMap) {
  for (u32 seed : {11u, 12u}) {
    run_model<::std::string, int>(seed, 8000, 1500, [](int k) { return "key-" + ::std::to_string(k); });
    if (HasFatalFailure()) return;
  }
}

// Keys and values that count themselves, so that a lost or doubled entry
// shows even where the order cannot find it.
struct Counted {
  static inline int live = 0;
  int value;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  Counted& operator=(const Counted& o) = default;
  Counted& operator=(Counted&& o) noexcept = default;
  ~Counted() { --live; }
};

// An order that answers at random: no total order at all. "Equal" is rare,
// so that most insertions add an entry and the tree grows.
struct CoinOrder {
  static inline ::std::mt19937* random = nullptr;
  ::std::weak_ordering operator()(const Counted&, const Counted&) const {
    const auto coin = (*random)() % 64;
    if (coin == 0) return ::std::weak_ordering::equivalent;
    return coin % 2 ? ::std::weak_ordering::less : ::std::weak_ordering::greater;
  }
};

// An order that is consistent for a while and then reverses: the stored
// keys are all out of order for the later operations.
struct FlippingOrder {
  static inline bool flipped = false;
  ::std::strong_ordering operator()(const Counted& a, const Counted& b) const {
    return flipped ? b.value <=> a.value : a.value <=> b.value;
  }
};

template <class Map> void churn(Map& map, ::std::mt19937& random, int steps, usize& expected_len) {
  for (int step = 0; step < steps; ++step) {
    const int key = static_cast<int>(random() % 500);
    switch (random() % 4) {
    case 0:
    case 1:
      if (map.insert(Counted(key), Counted(key)).is_none()) ++expected_len;
      break;
    case 2:
      if (map.remove(Counted(key)).is_some()) --expected_len;
      break;
    default:
      if (auto entry = map.entry(Counted(key)); entry.is_vacant()) {
        entry.vacant().insert(Counted(key));
        ++expected_len;
      } else if (random() % 2) {
        (void)entry.occupied().remove();
        --expected_len;
      }
    }
    ASSERT_EQ(map.len(), expected_len);
    check_tree(map, /*check_order=*/false);
    if (::testing::Test::HasFailure()) return;
  }
  usize seen = 0;
  for (auto entry : map) {
    (void)entry;
    ++seen;
  }
  EXPECT_EQ(seen, expected_len);
}

TEST(BTreeMapBadOrder, RandomAnswersNeverLoseOrDuplicateEntries) {
  ::std::mt19937 random(7);
  CoinOrder::random = &random;
  {
    BTreeMap<Counted, Counted, CoinOrder> map;
    usize expected_len = 0;
    churn(map, random, 6000, expected_len);
    EXPECT_GT(map.root().height, 1u) << "the tree never grew";
    EXPECT_EQ(Counted::live, static_cast<int>(2 * expected_len));
    auto all = map.into_iter();
    for (int k = 0; k < 100; ++k) (void)all.next();
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(BTreeMapBadOrder, AnOrderThatReversesLeavesTheTreeSound) {
  ::std::mt19937 random(8);
  {
    BTreeMap<Counted, Counted, FlippingOrder> map;
    usize expected_len = 0;
    FlippingOrder::flipped = false;
    churn(map, random, 3000, expected_len);
    FlippingOrder::flipped = true;
    churn(map, random, 3000, expected_len);
    FlippingOrder::flipped = false;
  }
  EXPECT_EQ(Counted::live, 0);
}

// A destructor that panics for one value; every object counts its
// destruction.
struct Bomb {
  static inline int dropped = 0;
  static inline int armed = -1;
  int value;
  explicit Bomb(int v) : value(v) {}
  Bomb(Bomb&& o) noexcept : value(o.value) { o.value = -1000; }
  Bomb& operator=(Bomb&& o) noexcept {
    value = o.value;
    o.value = -1000;
    return *this;
  }
  ~Bomb() noexcept(false) {
    if (value == -1000) return; // moved from
    ++dropped;
    if (value == armed) core::panicking::panic("bomb", Location::caller());
  }
  friend auto operator<=>(const Bomb& a, const Bomb& b) { return a.value <=> b.value; }
};

// Run under the leak checker, these also prove that every node is freed.
TEST(BTreeMapDrop, PanickingDestructorStillDropsTheRestAndFreesEveryNode) {
  const struct {
    const char* what;
    int armed;
    bool in_key;
  } rows[] = {{"first value", 0, false},
              {"value in an internal node", 7, false},
              {"last value", 499, false},
              {"a key (its value still drops)", 250, true}};
  for (const auto& row : rows) {
    Bomb::dropped = 0;
    Bomb::armed = -1;
    const auto caught = testing::catch_panic([&] {
      BTreeMap<Bomb, Bomb> map;
      for (int k = 0; k < 500; ++k) (void)map.insert(Bomb(row.in_key ? k : 1000 + k), Bomb(row.in_key ? 1000 + k : k));
      Bomb::armed = row.armed;
    });
    EXPECT_TRUE(caught.panicked) << row.what;
    EXPECT_EQ(caught.message, "bomb") << row.what;
    EXPECT_EQ(Bomb::dropped, 1000) << row.what;
  }
  Bomb::armed = -1;
}

TEST(BTreeMapDrop, PanickingDestructorInAPartlyConsumedIntoIter) {
  Bomb::dropped = 0;
  Bomb::armed = -1;
  const auto caught = testing::catch_panic([&] {
    BTreeMap<int, Bomb> map;
    for (int k = 0; k < 300; ++k) (void)map.insert(k, Bomb(k));
    auto all = map.into_iter();
    for (int k = 0; k < 40; ++k) (void)all.next();
    Bomb::armed = 200;
  });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(Bomb::dropped, 300);
  Bomb::armed = -1;
}

} // namespace
} // namespace vesk

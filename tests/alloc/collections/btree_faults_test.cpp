// The ordered map and set where things go wrong: orders that are not total
// orders in append, split_off, the one-step build and cursor insertions;
// clones and predicates that panic; range bounds that contradict each
// other; destructors that panic in a consuming walk from both ends. Every
// object counts itself, so a lost or doubled entry shows, and under the
// leak checker so does a node that is never freed.

#include "alloc/collections/btree_check.h"
#include "core/src/panicking/panicking.h"
#include "support/panic.h"
#include "vesk/collections.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vesk {
namespace {

using collections::excluded;
using collections::included;
using collections::UNBOUNDED;
using testing::check_tree;

// Counts live objects; a clone can be armed to panic.
struct Counted {
  static inline int live = 0;
  static inline int clones_until_panic = -1;
  int value;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  Counted& operator=(Counted&& o) noexcept {
    value = o.value;
    return *this;
  }
  Counted(const Counted&) = delete;
  ~Counted() { --live; }
  Counted clone() const {
    if (clones_until_panic == 0) core::panicking::panic("clone failed", Location::caller());
    if (clones_until_panic > 0) --clones_until_panic;
    return Counted(value);
  }
  friend auto operator<=>(const Counted& a, const Counted& b) { return a.value <=> b.value; }
  friend bool operator==(const Counted& a, const Counted& b) { return a.value == b.value; }
};

// Answers at random: no total order at all.
struct CoinOrder {
  static inline ::std::mt19937 random{5};
  ::std::weak_ordering operator()(const Counted&, const Counted&) const {
    const auto coin = random() % 16;
    if (coin == 0) return ::std::weak_ordering::equivalent;
    return coin % 2 ? ::std::weak_ordering::less : ::std::weak_ordering::greater;
  }
};

using CoinMap = BTreeMap<Counted, Counted, CoinOrder>;

CoinMap coin_map(int count) {
  CoinMap map;
  for (int k = 0; k < count; ++k) (void)map.insert(Counted(k), Counted(k));
  return map;
}

usize walked(const CoinMap& map) {
  usize count = 0;
  for (auto entry : map) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(BTreeMapBadOrder, AppendSplitOffBuildAndCursorsKeepTheTreeSound) {
  for (int size : {0, 3, 40, 300}) {
    {
      CoinMap left = coin_map(size);
      CoinMap right = coin_map(size / 2 + 1);
      const usize total = left.len() + right.len();
      left.append(right);
      check_tree(left, /*check_order=*/false);
      EXPECT_LE(left.len(), total);
      EXPECT_EQ(walked(left), left.len());
      EXPECT_EQ(Counted::live, static_cast<int>(2 * left.len()));

      for (int cut = 0; cut < 5; ++cut) {
        const usize before = left.len();
        CoinMap off = left.split_off(Counted(cut * 50));
        check_tree(left, false);
        check_tree(off, false);
        EXPECT_EQ(left.len() + off.len(), before);
        EXPECT_EQ(walked(left), left.len());
        EXPECT_EQ(walked(off), off.len());
        left.append(off);
      }

      auto cursor = left.lower_bound_mut(included(Counted(7)));
      for (int k = 0; k < 200; ++k) {
        if (k % 3 == 0) (void)cursor.next();
        if (k % 2) {
          (void)cursor.insert_after(Counted(k), Counted(k));
        } else {
          cursor.insert_before_unchecked(Counted(k), Counted(k));
        }
      }
      check_tree(left, false);
      EXPECT_EQ(walked(left), left.len());
      EXPECT_EQ(Counted::live, static_cast<int>(2 * left.len()));

      alloc::vec::Vec<collections::KeyValue<Counted, Counted>> entries;
      for (int k = 0; k < size * 3; ++k) entries.push(collections::KeyValue<Counted, Counted>{Counted(k), Counted(k)});
      // The sort may notice that the order is not total and panic; the
      // entries are then dropped with the vector.
      CoinMap built;
      const auto sorted = testing::catch_panic([&] { built = CoinMap::from(::std::move(entries)); });
      if (sorted.panicked) {
        EXPECT_EQ(sorted.message, "user-provided comparison function does not correctly implement a total order");
      }
      check_tree(built, false);
      EXPECT_EQ(walked(built), built.len());
      EXPECT_EQ(Counted::live, static_cast<int>(2 * (left.len() + built.len() + entries.len())));

      // The order may call the bounds inverted, which panics; otherwise
      // the range is some run of the entries.
      usize range_count = 0;
      const auto caught = testing::catch_panic([&] {
        for (auto entry : left.range(included(Counted(10)), excluded(Counted(20)))) {
          (void)entry;
          ++range_count;
        }
      });
      if (caught.panicked) {
        EXPECT_EQ(caught.message, "range start is greater than range end in an ordered map");
      }
      EXPECT_LE(range_count, left.len());
    }
    EXPECT_EQ(Counted::live, 0) << "size " << size;
  }
}

BTreeMap<Counted, Counted> counted_map(int count) {
  BTreeMap<Counted, Counted> map;
  for (int k = 0; k < count; ++k) (void)map.insert(Counted(k), Counted(k * 10));
  return map;
}

// A clone that panics part way leaves nothing behind: the partial copy is
// dropped and freed, and the original is untouched.
TEST(BTreeMapClone, PanickingCloneLeavesNothingBehind) {
  for (int at : {0, 1, 7, 120, 599}) {
    {
      const auto original = counted_map(300);
      Counted::clones_until_panic = at;
      const auto caught = testing::catch_panic([&] { (void)original.clone(); });
      Counted::clones_until_panic = -1;
      EXPECT_TRUE(caught.panicked) << at;
      EXPECT_EQ(caught.message, "clone failed");
      EXPECT_EQ(Counted::live, 600) << "clone panicking at " << at;
      check_tree(original);
      const auto copy = original.clone();
      EXPECT_TRUE(copy == original);
    }
    EXPECT_EQ(Counted::live, 0);
  }
}

// A predicate that panics leaves a consistent map: each entry either still
// in it or dropped, exactly once.
TEST(BTreeMapRetain, PanickingPredicateLeavesTheMapConsistent) {
  for (int at : {0, 5, 150, 299}) {
    {
      auto map = counted_map(300);
      int calls = 0;
      const auto caught = testing::catch_panic([&] {
        map.retain([&](const Counted& key, Counted&) {
          if (calls++ == at) core::panicking::panic("predicate failed", Location::caller());
          return key.value % 3 != 0;
        });
      });
      EXPECT_TRUE(caught.panicked);
      check_tree(map);
      // Every multiple of three before the panic is gone, all else stays.
      EXPECT_EQ(map.len(), static_cast<usize>(300 - (at + 2) / 3));
      EXPECT_EQ(Counted::live, static_cast<int>(2 * map.len()));

      auto extracted = map.extract_if([&](const Counted& key, Counted&) {
        if (key.value == 200) core::panicking::panic("predicate failed", Location::caller());
        return key.value % 2 == 0;
      });
      const auto second = testing::catch_panic([&] {
        while (extracted.next().is_some()) {
        }
      });
      EXPECT_TRUE(second.panicked);
      check_tree(map);
      EXPECT_TRUE(map.get(Counted(200)).is_some());
      EXPECT_TRUE(map.get(Counted(198)).is_none());
      EXPECT_TRUE(map.get(Counted(202)).is_some());
      EXPECT_EQ(Counted::live, static_cast<int>(2 * map.len()));
    }
    EXPECT_EQ(Counted::live, 0);
  }
}

TEST(BTreeMapRange, ContradictoryBoundsPanicAtTheCallersLine) {
  const auto map = counted_map(20);
  const int line = __LINE__ + 1;
  const auto inverted = testing::catch_panic([&] { (void)map.range(included(Counted(5)), excluded(Counted(4))); });
  EXPECT_TRUE(inverted.panicked);
  EXPECT_EQ(inverted.message, "range start is greater than range end in an ordered map");
  EXPECT_NE(inverted.report.find("btree_faults_test.cpp:" + ::std::to_string(line)), ::std::string::npos)
      << inverted.report;
  VESK_EXPECT_PANIC(map.range(excluded(Counted(5)), excluded(Counted(5))),
                    "range start and end are equal and both excluded in an ordered map");
  // Equal ends with one of them included are an empty or one-entry range.
  EXPECT_EQ(map.range(included(Counted(5)), excluded(Counted(5))).next().is_none(), true);
  EXPECT_EQ(map.range(included(Counted(5)), included(Counted(5))).next()->key.value, 5);
  EXPECT_EQ(map.range(excluded(Counted(5)), included(Counted(5))).next().is_none(), true);
}

// A destructor that panics in a consuming walk taken from both ends: the
// rest still drops and every node is freed.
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
    if (value == -1000) return;
    ++dropped;
    if (value == armed) core::panicking::panic("bomb", Location::caller());
  }
};

TEST(BTreeMapIntoIter, BothEndsThenAPanickingDestructorStillDropsEverything) {
  for (int from_front : {0, 1, 30, 150}) {
    Bomb::dropped = 0;
    Bomb::armed = -1;
    const auto caught = testing::catch_panic([&] {
      BTreeMap<int, Bomb> map;
      for (int k = 0; k < 300; ++k) (void)map.insert(k, Bomb(k));
      auto all = map.into_iter();
      for (int k = 0; k < from_front; ++k) EXPECT_EQ(all.next()->key, k);
      for (int k = 0; k < 40; ++k) EXPECT_EQ(all.next_back()->key, 299 - k);
      Bomb::armed = 200;
    });
    EXPECT_TRUE(caught.panicked);
    EXPECT_EQ(Bomb::dropped, 300) << from_front;
  }
  Bomb::armed = -1;
}

// A key that counts how often it is made: looking up an entry by a
// borrowed key makes the owned key only for an insertion.
struct MadeKey {
  static inline int made = 0;
  int value;
  static MadeKey from(int v) {
    ++made;
    return MadeKey{v};
  }
};
struct MadeKeyOrder {
  auto operator()(const MadeKey& a, const MadeKey& b) const { return a.value <=> b.value; }
  auto operator()(int a, const MadeKey& b) const { return a <=> b.value; }
};

TEST(BTreeMapEntry, BorrowedKeyIsMadeOwnedOnlyOnInsertion) {
  BTreeMap<MadeKey, int, MadeKeyOrder> words;
  const int text[] = {3, 1, 3, 3, 2, 1, 3};
  for (int word : text) words.entry(word).or_insert(0) += 1;
  EXPECT_EQ(MadeKey::made, 3);
  EXPECT_EQ(*words.get(MadeKey{3}), 4);
  EXPECT_EQ(*words.get(MadeKey{1}), 2);
  auto vacant = words.entry(9);
  ASSERT_TRUE(vacant.is_vacant());
  EXPECT_EQ(vacant.key(), 9);
  EXPECT_EQ(MadeKey::made, 3);
}

} // namespace
} // namespace vesk

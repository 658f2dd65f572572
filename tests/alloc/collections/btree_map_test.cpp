// BTreeMap: the exact shapes of splits, steals and merges, the entry and
// iterator interfaces, Debug, and the byte-wise order of text keys.

#include "alloc/collections/btree_check.h"
#include "alloc/src/collections/btree/map.h"
#include "alloc/src/collections/btree/unordered_key_error.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::check_tree;
using testing::shape;

using Map = BTreeMap<int, int>;

Map from_keys(int first, int last) {
  Map map;
  for (int k = first; k <= last; ++k) EXPECT_TRUE(map.insert(k, k * 10).is_none());
  return map;
}

TEST(BTreeMapShape, TwelfthAscendingKeySplitsTheLeafAtSeven) {
  Map map = from_keys(1, 11);
  EXPECT_EQ(shape(map), "[1 2 3 4 5 6 7 8 9 10 11]");
  (void)map.insert(12, 120);
  EXPECT_EQ(shape(map), "([1 2 3 4 5 6] 7 [8 9 10 11 12])");
  EXPECT_EQ(map.root().height, 1u);
  check_tree(map);
}

// A full leaf of 10, 20, ..., 110 takes a key at each insertion edge: the
// separator and both halves follow the split table.
TEST(BTreeMapShape, SplitTableForEveryInsertionEdge) {
  const struct {
    int edge;
    const char* shape;
  } rows[] = {
      {0, "([5 10 20 30 40] 50 [60 70 80 90 100 110])"},    {3, "([10 20 30 35 40] 50 [60 70 80 90 100 110])"},
      {4, "([10 20 30 40 45] 50 [60 70 80 90 100 110])"},   {5, "([10 20 30 40 50 55] 60 [70 80 90 100 110])"},
      {6, "([10 20 30 40 50] 60 [65 70 80 90 100 110])"},   {7, "([10 20 30 40 50 60] 70 [75 80 90 100 110])"},
      {11, "([10 20 30 40 50 60] 70 [80 90 100 110 115])"},
  };
  for (const auto& row : rows) {
    Map map;
    for (int k = 10; k <= 110; k += 10) (void)map.insert(k, 0);
    (void)map.insert(row.edge * 10 + 5, 0);
    EXPECT_EQ(shape(map), row.shape) << "insertion edge " << row.edge;
    check_tree(map);
  }
}

// The separator of a split child goes to the parent's entry at the child's
// own edge index, with the new node on the edge after it: inserting into a
// middle child keeps the parent in order.
TEST(BTreeMapShape, SplitOfAMiddleChildKeepsTheParentInOrder) {
  Map map;
  for (int k = 10; k <= 190; k += 10) (void)map.insert(k, 0);
  EXPECT_EQ(shape(map), "([10 20 30 40 50 60] 70 [80 90 100 110 120 130] 140 [150 160 170 180 190])");
  for (int k = 81; k <= 86; ++k) (void)map.insert(k, 0);
  EXPECT_EQ(shape(map), "([10 20 30 40 50 60] 70 [80 81 82 83 84] 85 [86 90 100 110 120 130] 140 "
                        "[150 160 170 180 190])");
  check_tree(map);
}

TEST(BTreeMapShape, RemovalStealsFromTheLeftSiblingWhenItHasSeven) {
  Map map = from_keys(1, 12); // [1..6] 7 [8..12]
  (void)map.insert(0, 0);
  EXPECT_EQ(shape(map), "([0 1 2 3 4 5 6] 7 [8 9 10 11 12])");
  EXPECT_EQ(*map.remove(12), 120);
  EXPECT_EQ(shape(map), "([0 1 2 3 4 5] 6 [7 8 9 10 11])");
  check_tree(map);
}

TEST(BTreeMapShape, RemovalMergesWithTheLeftSiblingAndTheRootGoes) {
  Map map = from_keys(1, 12);
  EXPECT_EQ(*map.remove(12), 120);
  EXPECT_EQ(shape(map), "[1 2 3 4 5 6 7 8 9 10 11]");
  EXPECT_EQ(map.root().height, 0u);
  check_tree(map);
}

TEST(BTreeMapShape, FirstChildStealsFromAndMergesWithTheRightSibling) {
  Map steal = from_keys(1, 14); // [1..6] 7 [8..14]
  (void)steal.remove(1);
  (void)steal.remove(2);
  EXPECT_EQ(shape(steal), "([3 4 5 6 7] 8 [9 10 11 12 13 14])");
  check_tree(steal);

  Map merge = from_keys(1, 12); // [1..6] 7 [8..12]
  (void)merge.remove(1);
  (void)merge.remove(2);
  EXPECT_EQ(shape(merge), "[3 4 5 6 7 8 9 10 11 12]");
  check_tree(merge);
}

TEST(BTreeMapShape, InternalEntryIsReplacedByItsPredecessor) {
  Map map = from_keys(1, 12); // [1..6] 7 [8..12]
  EXPECT_EQ(*map.remove(7), 70);
  EXPECT_EQ(shape(map), "([1 2 3 4 5] 6 [8 9 10 11 12])");
  // Now the predecessor's leaf falls to 4 and merges with its sibling
  // through the very slot the predecessor was written into: 5 must survive.
  EXPECT_EQ(*map.remove(6), 60);
  EXPECT_EQ(shape(map), "[1 2 3 4 5 8 9 10 11 12]");
  EXPECT_EQ(*map.get(5), 50);
  check_tree(map);
}

// A removal at the deepest level merges its way up and takes a root level
// away; the tree grows back on the same keys.
TEST(BTreeMapShape, RootGrowsAndShrinksLevelByLevel) {
  Map map;
  usize height = 0;
  for (int k = 0; k < 5000; ++k) {
    (void)map.insert(k, k);
    EXPECT_LE(map.root().height, height + 1);
    height = map.root().height;
  }
  EXPECT_EQ(height, 4u);
  check_tree(map);
  // The walk climbs up to four levels and loads leaves ahead across
  // parents; it still yields every entry once, in order.
  int expected = 0;
  for (auto [key, value] : map) {
    ASSERT_EQ(key, expected);
    ASSERT_EQ(value, expected++);
  }
  EXPECT_EQ(expected, 5000);
  for (int k = 0; k < 5000; ++k) {
    EXPECT_EQ(*map.remove(k), k);
    EXPECT_LE(height, map.root().height + 1);
    height = map.root().height;
  }
  EXPECT_EQ(map.root().height, 0u);
  EXPECT_TRUE(map.is_empty());
  EXPECT_EQ(shape(map), "[]");
}

// Counts live objects; `id` does not take part in the order, so the test
// can tell which of two equal keys the map kept.
struct Tracked {
  static inline int live = 0;
  int value;
  int id;
  Tracked(int v, int i = 0) : value(v), id(i) { ++live; }
  Tracked(const Tracked& o) : value(o.value), id(o.id) { ++live; }
  Tracked(Tracked&& o) noexcept : value(o.value), id(o.id) { ++live; }
  Tracked& operator=(Tracked&& o) noexcept {
    value = o.value;
    id = o.id;
    return *this;
  }
  ~Tracked() { --live; }
  friend auto operator<=>(const Tracked& a, const Tracked& b) { return a.value <=> b.value; }
};

TEST(BTreeMapInsert, ExistingKeyKeepsTheStoredKeyAndReturnsTheOldValue) {
  {
    BTreeMap<Tracked, Tracked> map;
    for (int k = 0; k < 30; ++k) (void)map.insert(Tracked(k, 1), Tracked(k));
    const int live = Tracked::live;
    Option<Tracked> old = map.insert(Tracked(17, 2), Tracked(1700));
    ASSERT_TRUE(old.is_some());
    EXPECT_EQ(old->value, 17);
    EXPECT_EQ(map.len(), 30u);
    EXPECT_EQ(map.get(Tracked(17))->value, 1700);
    int stored_id = -1;
    for (auto [key, value] : map)
      if (key.value == 17) stored_id = key.id;
    EXPECT_EQ(stored_id, 1) << "the new key replaced the stored one";
    EXPECT_EQ(Tracked::live, live + 1) << "only the old value may be left over";
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(BTreeMapEntry, VacantInsertsOccupiedReadsReplacesAndRemoves) {
  BTreeMap<int, int> map;
  EXPECT_EQ(map.entry(5).or_insert(50), 50); // an empty map without a root
  for (int k = 0; k < 100; k += 2) map.entry(k).or_insert(k);
  EXPECT_EQ(map.len(), 51u);
  EXPECT_EQ(map.entry(5).or_insert(0), 50);
  map.entry(5).and_modify([](int& v) { v += 1; }).or_insert(0);
  EXPECT_EQ(*map.get(5), 51);

  auto occupied = map.entry(40);
  ASSERT_TRUE(occupied.is_occupied());
  EXPECT_EQ(occupied.key(), 40);
  EXPECT_EQ(occupied.occupied().insert(400), 40);
  EXPECT_EQ(occupied.occupied().remove(), 400);
  EXPECT_FALSE(map.contains_key(40));
  check_tree(map);

  auto vacant = map.entry(41);
  ASSERT_TRUE(vacant.is_vacant());
  int& slot = vacant.vacant().insert(410);
  slot += 1;
  EXPECT_EQ(*map.get(41), 411);
  EXPECT_EQ(map.len(), 51u);
  check_tree(map);
}

TEST(BTreeMapIter, YieldsInKeyOrderAndIntoIterMovesEverythingOut) {
  Map map;
  for (int k : {5, 3, 9, 1, 7}) (void)map.insert(k, k * 10);
  std::vector<int> seen;
  for (auto [key, value] : map) seen.push_back(key * 1000 + value);
  EXPECT_EQ(seen, (std::vector<int>{1010, 3030, 5050, 7070, 9090}));

  for (auto it = map.iter_mut(); auto entry = it.next();) entry->value += 1;
  EXPECT_EQ(*map.get(9), 91);

  {
    BTreeMap<Tracked, Tracked> owned;
    for (int k = 0; k < 200; ++k) (void)owned.insert(Tracked(k), Tracked(-k));
    auto all = owned.into_iter();
    EXPECT_TRUE(owned.is_empty());
    for (int k = 0; k < 150; ++k) {
      auto entry = all.next();
      ASSERT_TRUE(entry.is_some());
      EXPECT_EQ(entry->key.value, k);
      EXPECT_EQ(entry->value.value, -k);
    }
    EXPECT_EQ(all.len(), 50u);
  } // the 50 left are dropped with the iterator
  EXPECT_EQ(Tracked::live, 0);

  BTreeMap<Tracked, int> consumed;
  for (int k = 0; k < 40; ++k) (void)consumed.insert(Tracked(k), k);
  int next = 0;
  for (auto [key, value] : consumed.into_iter()) {
    EXPECT_EQ(key.value, next);
    EXPECT_EQ(value, next++);
  }
  EXPECT_EQ(next, 40);
  EXPECT_EQ(Tracked::live, 0);
}

TEST(BTreeMapDebug, MapAndIteratorForms) {
  BTreeMap<u32, Str> map;
  EXPECT_EQ(testing::format(format_args<"{:?}">(map)), "{}");
  (void)map.insert(2, "b");
  (void)map.insert(1, "a");
  (void)map.insert(3, "c");
  EXPECT_EQ(testing::format(format_args<"{:?}">(map)), "{1: \"a\", 2: \"b\", 3: \"c\"}");
  auto it = map.iter();
  (void)it.next();
  EXPECT_EQ(testing::format(format_args<"{:?}">(it)), "[(2, \"b\"), (3, \"c\")]");
  EXPECT_EQ(testing::format(format_args<"{:#?}">(map)), "{\n    1: \"a\",\n    2: \"b\",\n    3: \"c\",\n}");
}

TEST(BTreeMapErrors, UnorderedKeyErrorText) {
  EXPECT_EQ(testing::format(format_args<"{}">(UnorderedKeyError{})),
            "key is not properly ordered relative to neighbors");
  EXPECT_EQ(testing::format(format_args<"{:?}">(UnorderedKeyError{})), "UnorderedKeyError");
}

TEST(BTreeMapOrder, PlatformStringKeysCompareByteWise) {
  BTreeMap<Wtf8Buf, int> map;
  const char* texts[] = {"a", "B", "AB", "A", "", "\xC3\xA9"};
  int n = 0;
  for (const char* text : texts)
    (void)map.insert(Wtf8Buf::from_str(Str::from_utf8_unchecked(text, __builtin_strlen(text))), n++);
  std::string order;
  for (auto [key, value] : map) order += std::to_string(value);
  // "" < "A" < "AB" < "B" < "a" < "\xC3\xA9"
  EXPECT_EQ(order, "432105");
  EXPECT_EQ(map.len(), 6u);
  EXPECT_EQ(*map.get(Wtf8::from_str("AB")), 2); // a borrowed key looks up an owned one
  EXPECT_TRUE(map.get(Wtf8::from_str("ab")).is_none());

  BTreeMap<String, int> text;
  for (Str s : {Str("zeta"), Str("Zeta"), Str("zet")}) (void)text.insert(String::from(s), 0);
  std::string keys;
  for (auto [key, value] : text) keys += std::string(key.as_str().char_data(), key.len()) + ",";
  EXPECT_EQ(keys, "Zeta,zet,zeta,");
}

// Byte-wise order against memcmp-then-length, also for keys long enough for
// the word-at-a-time prefix compare and for bytes above 0x7F.
TEST(BTreeMapOrder, BytewiseOrderingMatchesMemcmpThenLength) {
  const char* texts[] = {"",          "a",        "abcdefg",     "abcdefgh",       "abcdefgi",   "abcdefgh\x01",
                         "abcdefghZ", "bbcdefgh", "abcdefg\xff", "\u00e9abcdefgh", "Abcdefghij", "abcdefgha"};
  auto bytes = [](const char* text) { return Slice<u8>(reinterpret_cast<const u8*>(text), __builtin_strlen(text)); };
  for (const char* a : texts) {
    for (const char* b : texts) {
      const std::string x(a), y(b);
      const int expected = x < y ? -1 : x == y ? 0 : 1; // std::string compares bytes as unsigned
      const auto got = BytewiseOrdering::compare_bytes(bytes(a), bytes(b));
      const int actual = got < 0 ? -1 : got == 0 ? 0 : 1;
      EXPECT_EQ(actual, expected) << '"' << a << "\" vs \"" << b << '"';
    }
  }
}

} // namespace
} // namespace vesk

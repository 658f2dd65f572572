// BTreeSet: the set operations against the std algorithms over sorted
// vectors (merge walks and look-ups in the larger set alike), subset and
// disjointness, the set's own interface, and Debug; plus the map's cursors,
// equality and ordering.

#include "alloc/collections/btree_check.h"
#include "support/sink.h"
#include "vesk/collections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace vesk {
namespace {

using collections::BTreeSet;
using collections::excluded;
using collections::included;
using collections::UNBOUNDED;

using Set = BTreeSet<u32>;
using Values = ::std::vector<u32>;

// Values go in one at a time, in any order; a repeat makes insert return false and is dropped, so
// {8, 2, 8} gives a set of two.
Set set_of(const Values& values) {
  Set set;
  for (u32 v : values) (void)set.insert(v);
  return set;
}
// Takes the walk by value and drains it front to back until next() gives an empty option. An
// iterator passed as an lvalue would be copied, so a half-used one has to be moved in.
template <class Walk> Values collect(Walk walk) {
  Values out;
  while (auto v = walk.next()) out.push_back(*v);
  return out;
}

TEST(BTreeSetOps, AgainstStdAlgorithmsForMergedAndSearchedSizes) {
  ::std::mt19937 random(9);
  // Size pairs on both sides of the look-up threshold, and empty sets.
  const ::std::pair<usize, usize> sizes[] = {{0, 0}, {0, 50}, {30, 30}, {500, 700}, {5, 2000}, {2000, 3}, {1, 1}};
  for (auto [na, nb] : sizes) {
    // The range limits how many distinct values survive. With range 10, the pair {5, 2000} shrinks
    // to at most 5 against at most 10 values, so only the wider ranges keep such a pair lopsided.
    // Narrow ranges give heavy overlap instead.
    for (u32 range : {10u, 100u, 5000u}) {
      Values a, b;
      for (usize i = 0; i < na; ++i) a.push_back(static_cast<u32>(random() % range));
      for (usize i = 0; i < nb; ++i) b.push_back(static_cast<u32>(random() % range));
      // The sets are built from the raw draws, before the vectors are sorted, so insertion meets
      // values in random order and with repeats.
      const Set sa = set_of(a);
      const Set sb = set_of(b);
      ::std::sort(a.begin(), a.end());
      // The std set algorithms treat repeats as separate elements, so the vectors must be sorted
      // and then made unique to describe the same sets.
      a.erase(::std::unique(a.begin(), a.end()), a.end());
      ::std::sort(b.begin(), b.end());
      b.erase(::std::unique(b.begin(), b.end()), b.end());
      Values expected;
      ::std::set_union(a.begin(), a.end(), b.begin(), b.end(), ::std::back_inserter(expected));
      EXPECT_EQ(collect(sa.union_with(sb)), expected) << na << "/" << nb << " in " << range;
      expected.clear();
      ::std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), ::std::back_inserter(expected));
      EXPECT_EQ(collect(sa.intersection(sb)), expected) << na << "/" << nb << " in " << range;
      // expected still holds the intersection here, and two sets are disjoint exactly when that is
      // empty. This check has to stay ahead of the clear().
      EXPECT_EQ(sa.is_disjoint(sb), expected.empty());
      expected.clear();
      ::std::set_difference(a.begin(), a.end(), b.begin(), b.end(), ::std::back_inserter(expected));
      EXPECT_EQ(collect(sa.difference(sb)), expected) << na << "/" << nb << " in " << range;
      // expected now holds a minus b, which is empty exactly when every element of a is in b. The
      // superset call asks the same question from the other side.
      EXPECT_EQ(sa.is_subset(sb), expected.empty());
      EXPECT_EQ(sb.is_superset(sa), expected.empty());
      // back_inserter appends, so results of the previous operation would otherwise stay in front.
      expected.clear();
      ::std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), ::std::back_inserter(expected));
      EXPECT_EQ(collect(sa.symmetric_difference(sb)), expected) << na << "/" << nb << " in " << range;
    }
  }
}

TEST(BTreeSetOps, SubsetOfASmallSetInALargeOne) {
  Values large;
  // The multiples of 3 from 0 to 2997, so 2997 below is the last element and 301 falls between 300
  // and 303.
  for (u32 v = 0; v < 1000; ++v) large.push_back(v * 3);
  const Set big = set_of(large);
  EXPECT_TRUE(set_of({3, 300, 2997}).is_subset(big));
  // The first element, 3, is present; only the second one decides the answer.
  EXPECT_FALSE(set_of({3, 301}).is_subset(big));
  EXPECT_TRUE(Set().is_subset(big));
  EXPECT_FALSE(big.is_subset(set_of({3})));
}

TEST(BTreeSet, InterfaceAndDebug) {
  Set set;
  EXPECT_TRUE(set.insert(5));
  EXPECT_FALSE(set.insert(5));
  for (u32 v : {9u, 1u, 7u, 3u}) EXPECT_TRUE(set.insert(v));
  EXPECT_EQ(testing::format(format_args<"{:?}">(set)), "{1, 3, 5, 7, 9}");
  EXPECT_EQ(*set.first(), 1u);
  EXPECT_EQ(*set.last(), 9u);
  EXPECT_TRUE(set.contains(7u));
  EXPECT_TRUE(set.remove(7u));
  EXPECT_FALSE(set.remove(7u));
  // 7 was removed just above and 1 is shut out by the excluded bound, which leaves 3, 5 and 9.
  EXPECT_EQ(collect(set.range(excluded(1u), UNBOUNDED)), (Values{3, 5, 9}));
  // Both ends draw on one remaining range: from {1, 3, 5, 9} the back gives 9 and the front 1, so
  // the drain below sees only 3 and 5.
  auto walk = set.iter();
  EXPECT_EQ(*walk.next_back(), 9u);
  EXPECT_EQ(*walk.next(), 1u);
  EXPECT_EQ(collect(::std::move(walk)), (Values{3, 5}));
  // The two pops leave {3, 5}, the value that the comparisons and the sum at the end rely on.
  EXPECT_EQ(*set.pop_first(), 1u);
  EXPECT_EQ(*set.pop_last(), 9u);
  Set copy = set.clone();
  EXPECT_TRUE(copy == set);
  (void)copy.insert(4);
  EXPECT_TRUE(copy < set); // {3, 4, 5} against {3, 5}: 4 < 5
  EXPECT_FALSE(set == copy);
  // Cuts {3, 4, 5} at 4: smaller values stay in copy, while 4 itself and larger ones go to the
  // returned set.
  Set upper = copy.split_off(4u);
  EXPECT_EQ(collect(copy.iter()), (Values{3}));
  EXPECT_EQ(collect(upper.iter()), (Values{4, 5}));
  // Rejoins the halves to {3, 4, 5}; retain then drops 4, so copy equals set again after a
  // different history of changes.
  copy.append(upper);
  copy.retain([](const u32& v) { return v != 4; });
  EXPECT_TRUE(copy == set);
  alloc::vec::Vec<u32> values;
  for (u32 v : {8u, 2u, 8u, 6u}) values.push(v);
  EXPECT_EQ(collect(Set::from(::std::move(values)).into_iter()), (Values{2, 6, 8}));
  u32 sum = 0;
  for (u32 v : set) sum += v;
  EXPECT_EQ(sum, 8u);
}

using Map = BTreeMap<u32, u32>;
// Keys are ten times their values, which leaves room between neighbours for the tests to probe or
// insert, and leaves 0 free to mean "no key".
Map tens(u32 count) {
  Map map;
  for (u32 k = 1; k <= count; ++k) (void)map.insert(k * 10, k);
  return map;
}

// Where each bound puts a cursor in 10, 20, ..., 300 (three levels of
// nodes), read as the keys on either side of its gap.
TEST(BTreeMapCursor, BoundsPutTheCursorAtTheRightGap) {
  const Map map = tens(30);
  const struct {
    const char* what;
    // Chooses lower_bound or upper_bound. With 150 included, the lower form stops in front of 150
    // and the upper form behind it.
    bool lower;
    int kind; // 0 included, 1 excluded, 2 unbounded
    // Not read when kind is 2.
    u32 key;
    u32 before; // 0: none
    u32 after;  // 0: none
  } rows[] = {
      {"lower included on a key", true, 0, 150, 140, 150},  {"lower excluded on a key", true, 1, 150, 150, 160},
      {"lower included between", true, 0, 155, 150, 160},   {"lower unbounded", true, 2, 0, 0, 10},
      {"upper included on a key", false, 0, 150, 150, 160}, {"upper excluded on a key", false, 1, 150, 140, 150},
      {"upper excluded between", false, 1, 155, 150, 160},  {"upper unbounded", false, 2, 0, 300, 0},
      {"lower beyond the last", true, 0, 999, 300, 0},      {"upper before the first", false, 1, 10, 0, 10},
  };
  for (const auto& row : rows) {
    // Called on the spot so that cursor can be initialised from one of six calls; the deduced
    // return type requires them all to give the same cursor type.
    auto cursor = [&] {
      if (row.kind == 2) return row.lower ? map.lower_bound(UNBOUNDED) : map.upper_bound(UNBOUNDED);
      if (row.kind == 0) return row.lower ? map.lower_bound(included(row.key)) : map.upper_bound(included(row.key));
      return row.lower ? map.lower_bound(excluded(row.key)) : map.upper_bound(excluded(row.key));
    }();
    // Peeking leaves the cursor in place, so both neighbours are read from one gap before the
    // steps below move it.
    auto before = cursor.peek_prev();
    auto after = cursor.peek_next();
    EXPECT_EQ(before.is_some() ? before->key : 0u, row.before) << row.what;
    EXPECT_EQ(after.is_some() ? after->key : 0u, row.after) << row.what;
    // Stepping over the gap and back returns the same entries.
    if (after.is_some()) {
      // next() returns the entry it crosses and prev() crosses that same entry again. From the gap
      // between 150 and 160, both return 160.
      EXPECT_EQ(cursor.next()->key, row.after) << row.what;
      EXPECT_EQ(cursor.prev()->key, row.after) << row.what;
    }
  }
}

TEST(BTreeMapCursor, OrderedInsertionRejectsKeysOutOfPlace) {
  Map map = tens(3);                                // 10 20 30
  auto cursor = map.lower_bound_mut(included(20u)); // between 10 and 20
  // 10 and 20 equal a neighbour, 5 lies below the gap and 25 above it; equality is refused as well
  // as wrong order.
  const u32 rejected[] = {10, 20, 5, 25};
  for (u32 key : rejected) {
    auto result = cursor.insert_after(key, 0);
    ASSERT_TRUE(result.is_err()) << key;
    EXPECT_EQ(testing::format(format_args<"{}">(result.error())), "key is not properly ordered relative to neighbors");
  }
  ASSERT_TRUE(cursor.insert_after(15, 1).is_ok()); // the cursor stays before 15
  EXPECT_EQ(cursor.peek_next()->key, 15u);
  // The gap is now between 10 and 15, because the insertion above narrowed it; 12 still fits.
  ASSERT_TRUE(cursor.insert_before(12, 2).is_ok()); // the cursor follows 12
  EXPECT_EQ(cursor.peek_prev()->key, 12u);
  EXPECT_EQ(cursor.peek_next()->key, 15u);
  // Three original entries plus the two accepted ones: the four refused insertions added nothing.
  EXPECT_EQ(map.len(), 5u);
  ::std::vector<u32> keys;
  for (auto [key, value] : map) keys.push_back(key);
  EXPECT_EQ(keys, (::std::vector<u32>{10, 12, 15, 20, 30}));
  // A cursor of an empty map inserts the first entry.
  Map empty;
  auto start = empty.lower_bound_mut(UNBOUNDED);
  ASSERT_TRUE(start.insert_before(1, 1).is_ok());
  EXPECT_EQ(start.peek_prev()->key, 1u);
  testing::check_tree(empty);
}

TEST(BTreeMapCompare, EqualityAndLexicographicOrder) {
  EXPECT_TRUE(tens(50) == tens(50));
  EXPECT_FALSE(tens(50) == tens(49));
  EXPECT_TRUE(tens(49) < tens(50)); // a prefix comes first
  // Key 250 holds 25 until it is overwritten with 0. The keys still agree, so the results below
  // show that values count in both equality and order: 0 < 25.
  Map changed = tens(50);
  *changed.get_mut(250u) = 0;
  EXPECT_FALSE(changed == tens(50));
  EXPECT_TRUE(changed < tens(50));
  EXPECT_TRUE(Map() < tens(1));
}

TEST(BTreeMapDebug, RangeAndKeysForms) {
  const Map map = tens(5);
  EXPECT_EQ(testing::format(format_args<"{:?}">(map.range(included(20u), excluded(40u)))), "[(20, 2), (30, 3)]");
  // One entry is taken from the back first, so Debug has to show what the iterator has left, not
  // the whole map.
  auto walk = map.iter();
  (void)walk.next_back();
  EXPECT_EQ(testing::format(format_args<"{:?}">(walk)), "[(10, 1), (20, 2), (30, 3), (40, 4)]");
}

} // namespace
} // namespace vesk

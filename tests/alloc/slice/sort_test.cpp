// Both slice sorts: results against ::std::sort / ::std::stable_sort over
// sizes, shapes and element types; comparison counts for inputs that are one
// run; stability; and the faults: comparisons that are not a total order
// and comparisons that panic leave every element in the slice once.

#include "support/panic.h"
#include "support/sort_elements.h"

#include "core/src/slice/sort/stable/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

using testing::ALL_PATTERNS;
using testing::make_keys;
using testing::Owned;
using testing::Pattern;
using testing::pattern_name;
using testing::Record;
using testing::Sorter;
using testing::sorter_name;

constexpr Sorter BOTH[] = {Sorter::Unstable, Sorter::Stable};

// A key and the element's original position: the position shows stability.
struct Keyed {
  u64 first;
  u64 second;
  friend bool operator==(const Keyed&, const Keyed&) = default;
  friend bool operator<(const Keyed& a, const Keyed& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  }
  friend ::std::ostream& operator<<(::std::ostream& out, const Keyed& k) {
    return out << "(" << k.first << ", " << k.second << ")";
  }
};

// Every size up to 300 (all the small-sort, insertion and eager paths), a
// spread up to 2000 and two long slices, for each shape and both sorts; the stable sort must
// also match ::std::stable_sort on (key, original index) with equal keys.
TEST(SliceSort, MatchesStdAcrossSizesAndShapes) {
  ::std::vector<usize> sizes;
  for (usize n = 0; n <= 300; ++n) sizes.push_back(n);
  for (usize n = 301; n <= 2000; n += 37) sizes.push_back(n);
  // Past 4096 elements natural runs must be √n long and chunks merge lazily.
  sizes.push_back(5'000);
  sizes.push_back(60'000);
  for (const Sorter sorter : BOTH) {
    for (const Pattern pattern : ALL_PATTERNS) {
      for (const usize n : sizes) {
        const ::std::vector<u64> keys = make_keys(pattern, n, n * 31 + 7);
        // Keys reduced so that equal keys are common, paired with position.
        ::std::vector<Keyed> v;
        for (usize i = 0; i < n; ++i) v.push_back({keys[i] % (n / 3 + 2), i});
        auto expected = v;
        auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
        ::std::stable_sort(expected.begin(), expected.end(), by_key);
        testing::sort_with(sorter, v, by_key);
        if (sorter == Sorter::Stable) {
          ASSERT_EQ(v, expected) << sorter_name(sorter) << " " << pattern_name(pattern) << " n=" << n;
        } else {
          for (usize i = 0; i < n; ++i)
            ASSERT_EQ(v[i].first, expected[i].first) << pattern_name(pattern) << " n=" << n << " at " << i;
          ::std::sort(v.begin(), v.end());
          ::std::sort(expected.begin(), expected.end());
          ASSERT_EQ(v, expected) << "not a permutation: " << pattern_name(pattern) << " n=" << n;
        }
      }
    }
  }
}

TEST(SliceSort, LargeRandomInputs) {
  for (const Sorter sorter : BOTH) {
    for (const Pattern pattern : {Pattern::Random, Pattern::FewDistinct, Pattern::RandomRuns, Pattern::SawTooth}) {
      // A million random keys; the other shapes at a fifth of that.
      const usize n = pattern == Pattern::Random ? 1'000'003 : 200'003;
      ::std::vector<u64> v = make_keys(pattern, n, 99);
      auto expected = v;
      ::std::sort(expected.begin(), expected.end());
      testing::sort_with(sorter, v, [](u64 a, u64 b) { return a < b; });
      ASSERT_EQ(v, expected) << sorter_name(sorter) << " " << pattern_name(pattern);
    }
  }
}

// The element type's own ordering, and types of other sizes and kinds:
// records, owned strings and move-only owners.
TEST(SliceSort, ElementTypes) {
  ::std::mt19937_64 rng(5);
  for (const usize n : {usize{30}, usize{100}, usize{5000}, usize{60'000}}) {
    ::std::vector<Record> records(n);
    for (auto& r : records) r = Record{rng() % 1000, rng() % 4, {rng(), rng()}};
    auto expected = records;
    ::std::stable_sort(expected.begin(), expected.end());
    auto unstable = records;
    sort_unstable(SliceMut<Record>(unstable.data(), n));
    sort(SliceMut<Record>(records.data(), n));
    auto same = [](const Record& a, const Record& b) {
      return a.key == b.key && a.tie == b.tie && a.payload[0] == b.payload[0] && a.payload[1] == b.payload[1];
    };
    ASSERT_TRUE(::std::equal(records.begin(), records.end(), expected.begin(), same)) << "n=" << n;
    for (usize i = 0; i < n; ++i) ASSERT_FALSE(unstable[i] < expected[i] || expected[i] < unstable[i]);

    ::std::vector<::std::string> texts(n);
    for (auto& t : texts) t = ::std::to_string(rng() % (n * 2)) + (rng() % 2 ? "x" : "");
    auto sorted_texts = texts;
    ::std::sort(sorted_texts.begin(), sorted_texts.end());
    for (const Sorter sorter : BOTH) {
      ::std::vector<String> strings;
      for (const auto& t : texts) strings.push_back(String::from(Str::from_utf8_unchecked(t.data(), t.size())));
      testing::sort_with(sorter, strings, testing::string_less);
      for (usize i = 0; i < n; ++i)
        ASSERT_EQ(::std::string(strings[i].as_str().char_data(), strings[i].len()), sorted_texts[i]);
    }

    for (const Sorter sorter : BOTH) {
      ::std::vector<Vec<u64>> owners;
      for (usize i = 0; i < n; ++i) {
        Vec<u64> one;
        one.push(rng() % 100);
        one.push(i);
        owners.push_back(::std::move(one));
      }
      testing::sort_with(sorter, owners, [](const Vec<u64>& a, const Vec<u64>& b) { return a[0] < b[0]; });
      for (usize i = 1; i < n; ++i) {
        ASSERT_LE(owners[i - 1][0], owners[i][0]);
        if (sorter == Sorter::Stable && owners[i - 1][0] == owners[i][0]) {
          ASSERT_LT(owners[i - 1][1], owners[i][1]);
        }
      }
    }
  }
}

// Inputs that are one run cost one pass: n - 1 comparisons for sorted and
// all-equal input and for strictly descending input (then reversed); no
// comparison at all for 0 or 1 elements.
TEST(SliceSort, ComparisonCountsOfSingleRuns) {
  struct Row {
    Pattern pattern;
    usize n;
  };
  const Row rows[] = {{Pattern::Sorted, 0},        {Pattern::Sorted, 1},         {Pattern::Sorted, 2},
                      {Pattern::Sorted, 20},       {Pattern::Sorted, 21},        {Pattern::Sorted, 1000},
                      {Pattern::Sorted, 100'000},  {Pattern::Reversed, 2},       {Pattern::Reversed, 21},
                      {Pattern::Reversed, 1000},   {Pattern::Reversed, 100'000}, {Pattern::AllEqual, 1000},
                      {Pattern::AllEqual, 100'000}};
  for (const Sorter sorter : BOTH) {
    for (const Row& row : rows) {
      ::std::vector<u64> v = make_keys(row.pattern, row.n, 1);
      usize comparisons = 0;
      testing::sort_with(sorter, v, [&](u64 a, u64 b) {
        ++comparisons;
        return a < b;
      });
      EXPECT_TRUE(::std::is_sorted(v.begin(), v.end()));
      // Insertion sort (up to 20 elements) also takes n - 1 on these.
      const usize expected = row.n < 2 ? 0 : row.n - 1;
      EXPECT_EQ(comparisons, expected) << sorter_name(sorter) << " " << pattern_name(row.pattern) << " n=" << row.n;
    }
  }
}

// A descending slice with equal neighbours is not a strictly descending
// run: reversing it would swap the equal ones. The stable sort keeps them
// in input order; both sort it.
TEST(SliceSort, DescendingWithEqualNeighbours) {
  for (const usize n : {usize{10}, usize{100}, usize{5000}}) {
    ::std::vector<Keyed> v;
    for (usize i = 0; i < n; ++i) v.push_back({(n - i) / 2, i});
    auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    auto expected = v;
    ::std::stable_sort(expected.begin(), expected.end(), by_key);
    auto unstable = v;
    testing::sort_with(Sorter::Unstable, unstable, by_key);
    testing::sort_with(Sorter::Stable, v, by_key);
    EXPECT_EQ(v, expected) << "n=" << n;
    EXPECT_TRUE(::std::is_sorted(unstable.begin(), unstable.end(), by_key));
  }
}

// Few distinct values: once a pivot equals its ancestor, every element
// equal to it is split off in one pass, so 4 values in 100,000 elements
// take about 3.5 comparisons per element (without that rule, over 30).
TEST(SliceSort, FewDistinctValuesDoNotDegrade) {
  for (const Sorter sorter : BOTH) {
    const usize n = 100'000;
    ::std::mt19937_64 rng(3);
    ::std::vector<u64> v(n);
    for (auto& x : v) x = rng() % 4;
    usize comparisons = 0;
    testing::sort_with(sorter, v, [&](u64 a, u64 b) {
      ++comparisons;
      return a < b;
    });
    EXPECT_TRUE(::std::is_sorted(v.begin(), v.end()));
    EXPECT_LT(comparisons, 6 * n) << sorter_name(sorter);
  }
}

// Elements without state are all equal: the comparison is never called.
TEST(SliceSort, EmptyElementsAreLeftAlone) {
  struct Nothing {};
  ::std::vector<Nothing> v(1000);
  for (const Sorter sorter : BOTH) {
    usize comparisons = 0;
    testing::sort_with(sorter, v, [&](const Nothing&, const Nothing&) {
      ++comparisons;
      return true;
    });
    EXPECT_EQ(comparisons, 0u) << sorter_name(sorter);
  }
}

// McIlroy's adversary decides the order lazily, always in the way that
// makes the quicksort's pivot the smallest remaining element (the order it
// builds is still a total order). Without the step limit and its fallback
// (heapsort, or the merging sort for the stable one) both quicksorts take
// over 10 n log2 n comparisons here, and more the longer the slice; with it,
// about 2.
TEST(SliceSort, AdversarialInputReachesTheFallback) {
  for (const Sorter sorter : BOTH) {
    const usize n = 1 << 16;
    ::std::vector<usize> value(n, n - 1); // n - 1: "gas", not yet decided
    usize solid = 0, candidate = 0, comparisons = 0;
    ::std::vector<usize> v(n);
    for (usize i = 0; i < n; ++i) v[i] = i;
    // Every other element decided up front, ascending: no natural run is
    // longer than 2, so the runs cannot absorb the adversary.
    for (usize i = 1; i < n; i += 2) value[i] = solid++;
    auto is_less = [&](usize x, usize y) {
      ++comparisons;
      const usize gas = n - 1;
      if (value[x] == gas && value[y] == gas) {
        if (x == candidate) {
          value[x] = solid++;
        } else {
          value[y] = solid++;
        }
      }
      if (value[x] == gas) {
        candidate = x;
      } else if (value[y] == gas) {
        candidate = y;
      }
      return value[x] < value[y];
    };
    testing::sort_with(sorter, v, is_less);
    for (usize i = 1; i < n; ++i) ASSERT_LE(value[v[i - 1]], value[v[i]]) << sorter_name(sorter);
    const double n_log_n = static_cast<double>(n) * 16.0;
    EXPECT_LT(static_cast<double>(comparisons), 4.0 * n_log_n) << sorter_name(sorter) << ": " << comparisons;
  }
}

// Comparisons that are not a total order (random answers, always true,
// always false, an order that flips halfway) over owned elements: the
// result is a permutation of the input, or the total-order panic.
TEST(SliceSort, InconsistentComparisonsKeepEveryElement) {
  enum class Lie { Random, AlwaysTrue, AlwaysFalse, FlipsHalfway };
  const Lie lies[] = {Lie::Random, Lie::AlwaysTrue, Lie::AlwaysFalse, Lie::FlipsHalfway};
  usize total_order_panics = 0;
  for (const Sorter sorter : BOTH) {
    for (const Lie lie : lies) {
      for (const usize n : {usize{2}, usize{7}, usize{21}, usize{33}, usize{64}, usize{65}, usize{200}, usize{1000},
                            usize{5000}, usize{30'000}}) {
        ::std::mt19937_64 rng(n);
        ::std::vector<Owned> v;
        for (usize i = 0; i < n; ++i) v.emplace_back(rng() % 50, i);
        usize calls = 0;
        auto is_less = [&](const Owned& a, const Owned& b) {
          ++calls;
          switch (lie) {
          case Lie::Random: return (rng() & 1) != 0;
          case Lie::AlwaysTrue: return true;
          case Lie::AlwaysFalse: return false;
          case Lie::FlipsHalfway: return calls < n * 3 ? a.key < b.key : b.key < a.key;
          }
          return false;
        };
        const auto caught = testing::catch_panic([&] { testing::sort_with(sorter, v, is_less); });
        if (caught.panicked) {
          EXPECT_EQ(caught.message, "user-provided comparison function does not correctly implement a total order");
          ++total_order_panics;
        }
        ::std::vector<u64> ids;
        for (const Owned& o : v) ids.push_back(o.id());
        ::std::sort(ids.begin(), ids.end());
        for (usize i = 0; i < n; ++i) ASSERT_EQ(ids[i], i) << sorter_name(sorter) << " n=" << n;
        EXPECT_EQ(Owned::live, static_cast<long>(n));
      }
    }
  }
  EXPECT_EQ(Owned::live, 0);
  // The merge's check must fire for some of these lies, or it checks nothing.
  EXPECT_GT(total_order_panics, 0u);
}

// A comparison that panics after k calls, for k across every phase of both
// sorts (insertion, small sorts, partitions, merges): every element is in
// the slice exactly once afterwards, and all are destroyed once.
TEST(SliceSort, PanickingComparisonKeepsEveryElement) {
  for (const Sorter sorter : BOTH) {
    for (const Pattern pattern : {Pattern::Random, Pattern::RandomRuns, Pattern::FewDistinct}) {
      for (const usize n : {usize{15}, usize{32}, usize{50}, usize{500}, usize{3000}}) {
        const ::std::vector<u64> keys = make_keys(pattern, n, n);
        usize total_calls = 0;
        {
          ::std::vector<u64> copy = keys;
          testing::sort_with(sorter, copy, [&](u64 a, u64 b) {
            ++total_calls;
            return a < b;
          });
        }
        const usize step = total_calls / 97 + 1;
        for (usize k = 0; k < total_calls; k += step) {
          ::std::vector<Owned> v;
          for (usize i = 0; i < n; ++i) v.emplace_back(keys[i], i);
          usize calls = 0;
          const auto caught = testing::catch_panic([&] {
            testing::sort_with(sorter, v, [&](const Owned& a, const Owned& b) {
              if (calls++ == k) testing::panic_in_comparison();
              return a.key < b.key;
            });
          });
          ASSERT_TRUE(caught.panicked);
          ::std::vector<u64> ids;
          for (const Owned& o : v) ids.push_back(o.id());
          ::std::sort(ids.begin(), ids.end());
          for (usize i = 0; i < n; ++i)
            ASSERT_EQ(ids[i], i) << sorter_name(sorter) << " " << pattern_name(pattern) << " n=" << n << " k=" << k;
        }
      }
    }
  }
  EXPECT_EQ(Owned::live, 0);
}

// Elements of a machine word merge through registers (a trivially copyable
// type the merge copies into words): 8-byte (key, position) pairs and plain
// narrow integers over inputs that force merges, from the front and from the
// back (a shorter left or right run), must match ::std::stable_sort exactly;
// comparisons that lie or panic must leave each position in the slice once.
struct KeyPosition {
  u32 key;
  u32 position;
  friend bool operator==(const KeyPosition&, const KeyPosition&) = default;
};
static_assert(sizeof(KeyPosition) == 8);

::std::vector<u64> merge_keys(usize case_index, usize n, ::std::mt19937_64& rng) {
  switch (case_index) {
  case 0: return make_keys(Pattern::SawTooth, n, n);
  case 1: return make_keys(Pattern::RandomRuns, n, n);
  default: {
    // Two sorted runs that interleave; the left one is longer in case 2
    // (merged from the back), shorter in case 3 (from the front).
    const usize mid = case_index == 2 ? n * 2 / 3 : n / 3;
    ::std::vector<u64> keys(n);
    for (auto& k : keys) k = rng() % 200;
    ::std::sort(keys.begin(), keys.begin() + static_cast<long>(mid));
    ::std::sort(keys.begin() + static_cast<long>(mid), keys.end());
    return keys;
  }
  }
}

TEST(SliceSort, WordSizedElementsMergeInRegisters) {
  const auto by_key = [](const KeyPosition& a, const KeyPosition& b) { return a.key < b.key; };
  for (usize case_index = 0; case_index < 4; ++case_index) {
    for (const usize n : {usize{70}, usize{300}, usize{3000}, usize{40'000}}) {
      ::std::mt19937_64 rng(n + case_index);
      const ::std::vector<u64> keys = merge_keys(case_index, n, rng);
      ::std::vector<KeyPosition> v;
      for (usize i = 0; i < n; ++i) v.push_back({static_cast<u32>(keys[i] % 300), static_cast<u32>(i)});
      ::std::vector<KeyPosition> expected = v;
      ::std::stable_sort(expected.begin(), expected.end(), by_key);
      ::std::vector<KeyPosition> sorted = v;
      sort_by(SliceMut<KeyPosition>(sorted.data(), sorted.size()), by_key);
      ASSERT_EQ(sorted, expected) << "case " << case_index << " n=" << n;

      ::std::vector<u8> narrow;
      for (const u64 k : keys) narrow.push_back(static_cast<u8>(k));
      ::std::vector<u8> narrow_expected = narrow;
      ::std::sort(narrow_expected.begin(), narrow_expected.end());
      sort(SliceMut<u8>(narrow.data(), narrow.size()));
      ASSERT_EQ(narrow, narrow_expected) << "case " << case_index << " n=" << n;

      // Random answers, and a panic after k comparisons for k spread over
      // the whole sort: every position is still in the slice once.
      const auto positions_intact = [&](const ::std::vector<KeyPosition>& out) {
        ::std::vector<u32> positions;
        for (const KeyPosition& e : out) positions.push_back(e.position);
        ::std::sort(positions.begin(), positions.end());
        for (usize i = 0; i < n; ++i)
          if (positions[i] != i) return false;
        return true;
      };
      ::std::vector<KeyPosition> lied = v;
      const auto lie_caught = testing::catch_panic([&] {
        sort_by(SliceMut<KeyPosition>(lied.data(), lied.size()),
                [&](const KeyPosition&, const KeyPosition&) { return (rng() & 1) != 0; });
      });
      if (lie_caught.panicked) {
        EXPECT_EQ(lie_caught.message, "user-provided comparison function does not correctly implement a total order");
      }
      ASSERT_TRUE(positions_intact(lied)) << "random answers, case " << case_index << " n=" << n;

      usize total_calls = 0;
      {
        ::std::vector<KeyPosition> counted = v;
        sort_by(SliceMut<KeyPosition>(counted.data(), counted.size()), [&](const KeyPosition& a, const KeyPosition& b) {
          ++total_calls;
          return a.key < b.key;
        });
      }
      for (usize k = 0; k < total_calls; k += total_calls / 41 + 1) {
        ::std::vector<KeyPosition> interrupted = v;
        usize calls = 0;
        const auto caught = testing::catch_panic([&] {
          sort_by(SliceMut<KeyPosition>(interrupted.data(), interrupted.size()),
                  [&](const KeyPosition& a, const KeyPosition& b) {
                    if (calls++ == k) testing::panic_in_comparison();
                    return a.key < b.key;
                  });
        });
        ASSERT_TRUE(caught.panicked);
        ASSERT_TRUE(positions_intact(interrupted)) << "panic at " << k << ", case " << case_index << " n=" << n;
      }
    }
  }
}

// The stable sort's scratch: the whole slice up to 8,000,000 bytes, half of
// it beyond that, and never less than the 48 elements the small sort needs.
TEST(SliceSort, StableScratchLength) {
  using core::slice::sort::detail::stable_scratch_len;
  EXPECT_EQ(stable_scratch_len<u64>(21), 48u);
  EXPECT_EQ(stable_scratch_len<u64>(1000), 1000u);
  EXPECT_EQ(stable_scratch_len<u64>(1'000'000), 1'000'000u);
  EXPECT_EQ(stable_scratch_len<u64>(1'000'001), 1'000'000u);
  EXPECT_EQ(stable_scratch_len<u64>(3'000'001), 1'500'001u);
  EXPECT_EQ(stable_scratch_len<Record>(1'000'000), 500'000u);
}

} // namespace
} // namespace vesk

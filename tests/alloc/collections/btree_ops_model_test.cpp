// The ordered map's whole interface against std::map: random operations
// mirrored on both (ranges, walks from both ends, cursors, pop, retain,
// extract_if, append, split_off, clone, entries by a borrowed key), the
// tree's invariants checked after every one; append and split_off at every
// position of small trees, and the one-step build at every size up to a
// few thousand.

#include "alloc/collections/btree_check.h"
#include "vesk/collections.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace vesk {
namespace {

using collections::excluded;
using collections::included;
using collections::UNBOUNDED;
using testing::check_tree;

using Map = BTreeMap<u64, u64>;
using Model = ::std::map<u64, u64>;
using Pairs = ::std::vector<::std::pair<u64, u64>>;

Pairs contents(const Map& map) {
  Pairs out;
  for (auto [key, value] : map) out.emplace_back(key, value);
  return out;
}
Pairs contents(const Model& model) { return Pairs(model.begin(), model.end()); }

// Walks `walk` taking from the front or the back as `coin` says, and puts
// the back's items in place, so the result reads in order.
template <class Walk> Pairs walk_both_ends(Walk walk, ::std::mt19937& random) {
  Pairs front, back;
  for (;;) {
    if (random() % 2) {
      auto item = walk.next();
      if (item.is_none()) break;
      front.emplace_back(item->key, item->value);
    } else {
      auto item = walk.next_back();
      if (item.is_none()) break;
      back.emplace_back(item->key, item->value);
    }
  }
  // Both ends report nothing once they have met.
  EXPECT_TRUE(walk.next().is_none());
  EXPECT_TRUE(walk.next_back().is_none());
  front.insert(front.end(), back.rbegin(), back.rend());
  return front;
}

// A bound of the map's and the std::map iterator it stands for.
struct RandomBound {
  int kind; // 0 included, 1 excluded, 2 unbounded
  u64 key;
};

template <bool Upper> Model::const_iterator model_edge(const Model& model, RandomBound bound) {
  if (bound.kind == 2) return Upper ? model.end() : model.begin();
  // A lower included bound and an upper excluded one start at the first
  // key not below it; the other two at the first key above it.
  const bool at_equal = (bound.kind == 0) != Upper;
  return at_equal ? model.lower_bound(bound.key) : model.upper_bound(bound.key);
}

template <class F> auto with_bound(RandomBound bound, F&& f) {
  if (bound.kind == 0) return f(included(bound.key));
  if (bound.kind == 1) return f(excluded(bound.key));
  return f(UNBOUNDED);
}

void check_same(const Map& map, const Model& model, int step) {
  ASSERT_EQ(map.len(), model.size()) << "step " << step;
  check_tree(map);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
}

void run_model(u32 seed, int steps, u32 key_range) {
  ::std::mt19937 random(seed);
  Map map;
  Model model;
  auto key = [&] { return static_cast<u64>(random() % key_range); };
  for (int step = 0; step < steps; ++step) {
    const u32 op = static_cast<u32>(random() % 24);
    if (op < 8) {
      const u64 k = key();
      const u64 v = random();
      const bool had = model.count(k) != 0;
      ASSERT_EQ(map.insert(k, v).is_some(), had);
      model[k] = v;
    } else if (op < 11) {
      const u64 k = key();
      ASSERT_EQ(map.remove(k).is_some(), model.erase(k) == 1);
    } else if (op == 11) {
      // A range between random bounds, walked from both ends.
      RandomBound lower{static_cast<int>(random() % 3), key()};
      RandomBound upper{static_cast<int>(random() % 3), key()};
      if (lower.kind != 2 && upper.kind != 2 &&
          (lower.key > upper.key || (lower.key == upper.key && lower.kind == 1 && upper.kind == 1)))
        ::std::swap(lower, upper);
      if (lower.kind != 2 && upper.kind != 2 && lower.key == upper.key && lower.kind == 1 && upper.kind == 1)
        upper.kind = 0;
      if (lower.kind != 2 && upper.kind != 2 && lower.key > upper.key) continue;
      auto first = model_edge<false>(model, lower);
      auto last = model_edge<true>(model, upper);
      Pairs expected;
      if (::std::distance(model.cbegin(), first) < ::std::distance(model.cbegin(), last)) expected.assign(first, last);
      const Pairs got = with_bound(lower, [&](const auto& l) {
        return with_bound(upper, [&](const auto& u) { return walk_both_ends(map.range(l, u), random); });
      });
      ASSERT_EQ(got, expected) << "step " << step << " range kinds " << lower.kind << "/" << upper.kind;
    } else if (op == 12) {
      ASSERT_EQ(walk_both_ends(map.iter(), random), contents(model)) << "step " << step;
    } else if (op == 13) {
      auto popped = random() % 2 ? map.pop_first() : map.pop_last();
      if (model.empty()) {
        ASSERT_TRUE(popped.is_none());
      } else {
        ASSERT_TRUE(popped.is_some());
        auto it = popped->key == model.begin()->first ? model.begin() : ::std::prev(model.end());
        ASSERT_EQ(popped->key, it->first);
        ASSERT_EQ(popped->value, it->second);
        model.erase(it);
      }
    } else if (op == 14) {
      const u64 modulus = 2 + random() % 5;
      map.retain([&](const u64& k, u64& v) {
        v += 1;
        return k % modulus != 0;
      });
      for (auto it = model.begin(); it != model.end();) {
        if (it->first % modulus == 0) {
          it = model.erase(it);
        } else {
          ++(it++)->second;
        }
      }
    } else if (op == 15) {
      // Takes out the odd keys of a prefix of the walk.
      usize limit = random() % 20;
      auto extracted = map.extract_if([](const u64& k, u64&) { return k % 2 == 1; });
      for (; limit > 0; --limit) {
        auto item = extracted.next();
        auto it = ::std::find_if(model.begin(), model.end(), [](const auto& e) { return e.first % 2 == 1; });
        ASSERT_EQ(item.is_some(), it != model.end());
        if (item.is_none()) break;
        ASSERT_EQ(item->key, it->first);
        model.erase(it);
      }
    } else if (op == 16) {
      // A small random map appended: its values win.
      Map other;
      for (u32 n = static_cast<u32>(random() % 40); n > 0; --n) {
        const u64 k = key();
        const u64 v = random();
        (void)other.insert(k, v);
        // Later insertions into `other` replace its earlier ones too.
        model[k] = v;
      }
      map.append(other);
      ASSERT_TRUE(other.is_empty());
    } else if (op == 17) {
      // Split off and put back.
      const u64 at = key();
      Map right = map.split_off(at);
      check_tree(map);
      check_tree(right);
      Pairs left_expected(model.begin(), model.lower_bound(at));
      Pairs right_expected(model.lower_bound(at), model.end());
      ASSERT_EQ(contents(map), left_expected) << "step " << step;
      ASSERT_EQ(contents(right), right_expected) << "step " << step;
      map.append(right);
    } else if (op == 18) {
      Map copy = map.clone();
      check_tree(copy);
      ASSERT_TRUE(copy == map);
      ASSERT_EQ(walk_both_ends(copy.into_iter(), random), contents(model));
    } else if (op == 19) {
      // A cursor moved back and forth from a random bound, inserting where
      // the order allows.
      const u64 k = key();
      auto cursor = map.lower_bound_mut(included(k));
      auto it = model.lower_bound(k);
      for (int moves = 0; moves < 6; ++moves) {
        if (random() % 2) {
          auto item = cursor.next();
          ASSERT_EQ(item.is_some(), it != model.end());
          if (item.is_none()) break;
          ASSERT_EQ(item->key, it->first);
          ++it;
        } else {
          auto item = cursor.prev();
          ASSERT_EQ(item.is_some(), it != model.begin());
          if (item.is_none()) break;
          --it;
          ASSERT_EQ(item->key, it->first);
        }
      }
      const u64 fresh = key();
      const bool fits =
          (it == model.begin() || ::std::prev(it)->first < fresh) && (it == model.end() || fresh < it->first);
      const bool after = random() % 2;
      auto inserted = after ? cursor.insert_after(fresh, 7) : cursor.insert_before(fresh, 7);
      ASSERT_EQ(inserted.is_ok(), fits) << "step " << step;
      if (fits) {
        it = model.emplace_hint(it, fresh, 7);
        if (!after) ++it;
      }
      // The cursor sits where the model's iterator does.
      auto next = cursor.peek_next();
      ASSERT_EQ(next.is_some(), it != model.end());
      if (next.is_some()) {
        ASSERT_EQ(next->key, it->first);
      }
    } else if (op == 20) {
      auto entry = random() % 2 ? map.first_entry() : map.last_entry();
      ASSERT_EQ(entry.is_some(), !model.empty());
      if (entry.is_some()) {
        auto it = entry->key() == model.begin()->first ? model.begin() : ::std::prev(model.end());
        if (random() % 2) {
          ASSERT_EQ(entry->remove(), it->second);
          model.erase(it);
        } else {
          entry->get() = 99;
          it->second = 99;
        }
      }
    } else if (op == 21) {
      // An entry looked up by a key of another type the order compares.
      const u32 k = static_cast<u32>(key());
      auto found = map.entry(k);
      ASSERT_EQ(found.is_occupied(), model.count(k) != 0);
      ::std::move(found).or_insert(5);
      model.emplace(k, 5);
    } else if (op == 22) {
      Pairs keys_and_values;
      auto keys = map.keys();
      auto values = map.values();
      while (auto k = keys.next()) keys_and_values.emplace_back(*k, *values.next());
      ASSERT_TRUE(values.next().is_none());
      ASSERT_EQ(keys_and_values, contents(model));
      for (u64& v : map.values_mut()) v ^= 1;
      for (auto& [k, v] : model) v ^= 1;
    } else {
      const u64 k = key();
      auto got = map.get(k);
      auto it = model.find(k);
      ASSERT_EQ(got.is_some(), it != model.end());
      if (got.is_some()) {
        ASSERT_EQ(*got, it->second);
      }
    }
    check_same(map, model, step);
    if (step % 50 == 0) {
      ASSERT_EQ(contents(map), contents(model)) << "step " << step;
    }
  }
  ASSERT_EQ(contents(map), contents(model));
}

TEST(BTreeMapOpsModel, EveryOperationAgainstStdMap) {
  for (u32 seed : {1u, 2u, 3u, 4u}) {
    run_model(seed, 6000, seed % 2 ? 2500 : 300);
    if (HasFatalFailure()) return;
  }
}

// Entry orders an integer of another width with the stored keys.
static_assert(requires(Map & m, u32 k) { m.entry(k); });

Map counting_map(usize count, u64 step = 2) {
  Map map;
  for (u64 k = 0; k < count; ++k) (void)map.insert(k * step, k);
  return map;
}

// Every split key of trees up to four levels of small sizes, between and
// on the keys; both halves keep every invariant, and append puts the
// halves back together.
TEST(BTreeMapSplitOff, EveryPositionOfSmallTrees) {
  for (usize size : {0u, 1u, 5u, 11u, 12u, 17u, 60u, 133u, 500u}) {
    for (u64 at = 0; at <= 2 * size + 1; ++at) {
      Map map = counting_map(size);
      Map right = map.split_off(at);
      check_tree(map);
      check_tree(right);
      const usize left_len = static_cast<usize>((at + 1) / 2);
      ASSERT_EQ(map.len(), left_len < size ? left_len : size) << "size " << size << " at " << at;
      ASSERT_EQ(map.len() + right.len(), size);
      if (right.len() > 0) {
        ASSERT_GE(right.first_key_value()->key, at);
      }
      if (map.len() > 0) {
        ASSERT_LT(map.last_key_value()->key, at);
      }
      map.append(right);
      check_tree(map);
      ASSERT_TRUE(map == counting_map(size)) << "size " << size << " at " << at;
      if (HasFatalFailure()) return;
    }
  }
}

// Append of two maps whose keys interleave, overlap or follow each other.
TEST(BTreeMapAppend, InterleavedOverlappingAndDisjointKeys) {
  for (usize a = 0; a <= 70; a += 7) {
    for (usize b = 0; b <= 70; b += 5) {
      for (u64 offset : {0u, 1u, 3u, 1000u}) {
        Map left = counting_map(a, 2);
        Map right;
        Model model;
        for (u64 k = 0; k < a; ++k) model[2 * k] = k;
        for (u64 k = 0; k < b; ++k) {
          (void)right.insert(3 * k + offset, 1000 + k);
          model[3 * k + offset] = 1000 + k;
        }
        left.append(right);
        check_tree(left);
        ASSERT_TRUE(right.is_empty());
        ASSERT_EQ(contents(left), contents(model)) << a << " + " << b << " offset " << offset;
      }
    }
  }
}

// The one-step build at every size: the same entries as inserting them one
// by one (the last of equal keys winning), and every node, the right edge
// included, at least MIN_LEN full.
TEST(BTreeMapFrom, EverySizeSortedReversedAndWithDuplicates) {
  ::std::mt19937 random(3);
  for (usize size = 0; size <= 3000; size += size < 200 ? 1 : 37) {
    for (int shape = 0; shape < 3; ++shape) {
      alloc::vec::Vec<collections::KeyValue<u64, u64>> entries;
      Model model;
      for (usize i = 0; i < size; ++i) {
        const u64 k = shape == 0 ? i : shape == 1 ? size - i : random() % (size / 2 + 1);
        entries.push(collections::KeyValue<u64, u64>{k, i});
        model[k] = i;
      }
      Map map = Map::from(::std::move(entries));
      check_tree(map);
      ASSERT_EQ(contents(map), contents(model)) << "size " << size << " shape " << shape;
      if (HasFatalFailure()) return;
    }
  }
}

} // namespace
} // namespace vesk

// Elements, inputs and sorters shared by the tests of the two slice sorts.
#pragma once

#include "alloc/src/slice/sort.h"
#include "alloc/src/string/string.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/slice/sort_unstable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vesk::testing {

// An element that owns a heap cell holding its id: a sort that duplicated
// or lost one would free a cell twice or leak it (the address sanitizer
// sees both), and `live` counts constructions minus destructions.
struct Owned {
  static inline long live = 0;

  u64 key;
  u64* cell; // holds the element's id

  Owned(u64 k, u64 id) : key(k), cell(new u64(id)) { ++live; }
  Owned(Owned&& other) noexcept : key(other.key), cell(other.cell) {
    other.cell = nullptr;
    ++live;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    delete cell;
    --live;
  }
  u64 id() const { return *cell; }
};

// A 32-byte record ordered by its first word, then its second.
struct Record {
  u64 key;
  u64 tie;
  u64 payload[2];
  friend bool operator<(const Record& a, const Record& b) { return a.key != b.key ? a.key < b.key : a.tie < b.tie; }
};
static_assert(sizeof(Record) == 32);

inline bool string_less(const String& a, const String& b) {
  const usize n = a.len() < b.len() ? a.len() : b.len();
  const int c = ::std::memcmp(a.as_str().char_data(), b.as_str().char_data(), n);
  return c != 0 ? c < 0 : a.len() < b.len();
}

// Input shapes, each a row of the tables below.
enum class Pattern { Random, Sorted, Reversed, FewDistinct, SawTooth, AllEqual, RandomRuns };

inline const char* pattern_name(Pattern p) {
  switch (p) {
  case Pattern::Random: return "random";
  case Pattern::Sorted: return "sorted";
  case Pattern::Reversed: return "reversed";
  case Pattern::FewDistinct: return "few distinct";
  case Pattern::SawTooth: return "saw-tooth";
  case Pattern::AllEqual: return "all equal";
  case Pattern::RandomRuns: return "random runs";
  }
  return "?";
}

inline constexpr Pattern ALL_PATTERNS[] = {Pattern::Random,      Pattern::Sorted,   Pattern::Reversed,
                                           Pattern::FewDistinct, Pattern::SawTooth, Pattern::AllEqual,
                                           Pattern::RandomRuns};

// n keys of the given shape; the same seed gives the same keys.
inline ::std::vector<u64> make_keys(Pattern pattern, usize n, u64 seed) {
  ::std::mt19937_64 rng(seed);
  ::std::vector<u64> keys(n);
  switch (pattern) {
  case Pattern::Random:
    for (auto& k : keys) k = rng();
    break;
  case Pattern::Sorted:
    for (usize i = 0; i < n; ++i) keys[i] = i;
    break;
  case Pattern::Reversed:
    for (usize i = 0; i < n; ++i) keys[i] = n - i;
    break;
  case Pattern::FewDistinct:
    for (auto& k : keys) k = rng() % 5;
    break;
  case Pattern::SawTooth: {
    const usize tooth = n / 7 + 1;
    for (usize i = 0; i < n; ++i) keys[i] = i % tooth;
    break;
  }
  case Pattern::AllEqual:
    for (auto& k : keys) k = 42;
    break;
  case Pattern::RandomRuns: {
    // Ascending runs, descending runs and unsorted chunks of random lengths.
    usize i = 0;
    while (i < n) {
      const usize len = ::std::min<usize>(n - i, 1 + rng() % 300);
      const u64 base = rng() % 1000;
      const u64 kind = rng() % 3;
      for (usize j = 0; j < len; ++j) keys[i + j] = kind == 0 ? base + j : kind == 1 ? base + (len - j) : rng() % 1000;
      i += len;
    }
    break;
  }
  }
  return keys;
}

// The two sorts behind one switch, so that the shared properties are one
// table over both.
enum class Sorter { Unstable, Stable };

inline const char* sorter_name(Sorter s) { return s == Sorter::Unstable ? "sort_unstable_by" : "sort_by"; }

template <class T, class F> void sort_with(Sorter sorter, ::std::vector<T>& v, F is_less) {
  SliceMut<T> slice(v.data(), v.size());
  if (sorter == Sorter::Unstable) {
    sort_unstable_by(slice, is_less);
  } else {
    sort_by(slice, is_less);
  }
}

// Panics through the library's panic entry, as a comparison of the
// language's own would.
[[noreturn]] inline void panic_in_comparison() {
  core::panicking::panic("comparison failed on purpose", Location::caller());
}

} // namespace vesk::testing

namespace vesk::core::mem {
template <> struct IsTriviallyRelocatable<testing::Owned> : ::std::true_type {};
} // namespace vesk::core::mem

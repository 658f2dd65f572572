// Vec: every operation mirrored on ::std::vector, element lifetimes counted,
// and the index checks.

#include "alloc/src/vec/vec.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

// Counts every construction, copy, move and destruction; `live` must be
// back at 0 when every vector is gone.
struct Tracked {
  // The counters are shared by all Tracked objects, so `reset` belongs where none is alive: a
  // later destruction would push `live` below 0.
  static inline int live = 0, copies = 0, moves = 0, destroyed = 0;
  static void reset() { live = copies = moves = destroyed = 0; }

  int value;
  // The value stays readable after a move, so this flag is what reveals an element used after its
  // contents went elsewhere.
  bool moved_from = false;
  explicit Tracked(int v = 0) : value(v) { ++live; }
  Tracked(const Tracked& o) : value(o.value) {
    EXPECT_FALSE(o.moved_from) << "copy of a moved-from element";
    ++live;
    ++copies;
  }
  Tracked(Tracked&& o) noexcept : value(o.value) {
    EXPECT_FALSE(o.moved_from) << "move of a moved-from element";
    o.moved_from = true;
    ++live;
    ++moves;
  }
  // Assignment neither creates nor ends an object, so `live` stays as it is. The target holds a
  // value again, which clears its flag.
  Tracked& operator=(const Tracked& o) {
    value = o.value;
    moved_from = false;
    ++copies;
    return *this;
  }
  Tracked& operator=(Tracked&& o) noexcept {
    value = o.value;
    moved_from = false;
    o.moved_from = true;
    ++moves;
    return *this;
  }
  // Moved-from objects count here too: a move construction adds one to `live`, and the old object
  // must be destroyed to take it off again.
  ~Tracked() {
    --live;
    ++destroyed;
  }
};
// Keeps Tracked on the path that moves elements one by one. If its bytes were simply copied, its
// constructors would not run and the move counts would prove nothing.
static_assert(!alloc::raw_vec::is_trivially_relocatable<Tracked>);

int value_of(int x) { return x; }
// The two overloads reduce either element type to an int, so one model of ints serves both.
int value_of(const Tracked& t) { return t.value; }

template <class T>::std::vector<int> contents(const Vec<T>& v) {
  ::std::vector<int> out;
  // Iterates by reference so that reading adds no copies to Tracked's counters.
  for (const T& x : v) out.push_back(value_of(x));
  return out;
}

// Random operations on a Vec and a ::std::vector side by side; after each one
// the contents must agree. Runs for elements that move bytewise (int) and
// for elements that move one by one (Tracked).
template <class T> void mirror_random_operations(unsigned seed) {
  ::std::mt19937 random(seed);
  Vec<T> v;
  ::std::vector<int> model;
  // `op` runs from 0 to 11 and four of those values push. When the guard of an operation fails,
  // such as remove on an empty vector, no branch matches and the step just repeats the comparison
  // with `what` empty.
  for (int step = 0; step < 3000; ++step) {
    const int value = static_cast<int>(random() % 1000);
    const auto op = static_cast<unsigned>(random() % 12);
    const usize len = model.size();
    ::std::string what;
    if (op <= 3) {
      what = "push";
      v.push(T(value));
      model.push_back(value);
    } else if (op == 4) {
      what = "insert";
      // There are len + 1 choices because inserting at the end is allowed; the removals below
      // choose among len.
      const usize at = random() % (len + 1);
      v.insert(at, T(value));
      model.insert(model.begin() + static_cast<long>(at), value);
    } else if (op == 5 && len > 0) {
      what = "remove";
      const usize at = random() % len;
      // Compared before the model erases, while model[at] is still the element removed.
      ASSERT_EQ(value_of(v.remove(at)), model[at]);
      model.erase(model.begin() + static_cast<long>(at));
    } else if (op == 6 && len > 0) {
      what = "swap_remove";
      const usize at = random() % len;
      ASSERT_EQ(value_of(v.swap_remove(at)), model[at]);
      // swap_remove fills the hole with the last element, and the model does the same by hand.
      model[at] = model.back();
      model.pop_back();
    } else if (op == 7) {
      what = "pop";
      Option<T> popped = v.pop();
      ASSERT_EQ(popped.is_some(), !model.empty());
      if (popped.is_some()) {
        ASSERT_EQ(value_of(*popped), model.back());
        model.pop_back();
      }
    } else if (op == 8 && random() % 8 == 0) {
      what = "truncate";
      // Ranges from 0 to len + 1. Truncating to len or more must change nothing, so the model's
      // resize is guarded: it would append zeros there.
      const usize to = random() % (len + 2);
      v.truncate(to);
      if (to < len) model.resize(to);
    } else if (op == 9) {
      what = "split_off and extend back";
      const usize at = random() % (len + 1);
      // The tail gets a block of exactly its own size. Its elements are then copied back, so the
      // round trip restores the contents and the model is not touched.
      Vec<T> tail = v.split_off(at);
      ASSERT_EQ(tail.capacity(), len - at);
      ASSERT_EQ(v.len(), at);
      v.extend_from_slice(tail.as_slice());
    } else if (op == 10) {
      what = "clone";
      Vec<T> copy = v.clone();
      ASSERT_EQ(copy.capacity(), copy.len());
      // The copy has no spare room, so the next push after this has to grow.
      v = ::std::move(copy);
    } else if (op == 11 && random() % 4 == 0) {
      what = "shrink_to_fit";
      v.shrink_to_fit();
      ASSERT_EQ(v.capacity(), v.len());
    }
    ASSERT_EQ(contents(v), model) << "after " << what << " at step " << step;
    ASSERT_LE(v.len(), v.capacity());
  }
}

TEST(Vec, MatchesStdVectorUnderRandomOperations) {
  // One seed gives both element types the same sequence of operations, since the choices depend on
  // the generator and the length alone.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    mirror_random_operations<int>(seed);
    Tracked::reset();
    mirror_random_operations<Tracked>(seed);
    EXPECT_EQ(Tracked::live, 0) << "leaked or doubly destroyed elements, seed " << seed;
  }
}

TEST(Vec, GrowthMovesEachElementOnceAndCopiesNothing) {
  Tracked::reset();
  {
    Vec<Tracked> v;
    int expected_moves = 0;
    usize capacity = 0;
    for (int i = 0; i < 100; ++i) {
      // Building the element in place costs no move, so the moves counted here come from growth
      // alone.
      v.emplace(i);
      if (v.capacity() != capacity) {
        expected_moves += static_cast<int>(capacity); // the old elements move to the new block
        capacity = v.capacity();
      }
    }
    // Starting from a capacity of 4, the moves add up to 4 + 8 + 16 + 32 + 64 = 124 by the time
    // the capacity is 128.
    EXPECT_EQ(Tracked::moves, expected_moves);
    EXPECT_EQ(Tracked::copies, 0);
    EXPECT_EQ(Tracked::live, 100);
    Vec<Tracked> copy = v.clone();
    EXPECT_EQ(Tracked::copies, 100);
    EXPECT_EQ(Tracked::live, 200);
  }
  EXPECT_EQ(Tracked::live, 0);
  // 100 built in place, 100 copied and 124 moved make 324 objects that ended.
  EXPECT_EQ(Tracked::destroyed, 200 + Tracked::moves); // each moved-from original ends too
}

TEST(Vec, MovesLeaveTheSourceEmpty) {
  Tracked::reset();
  {
    Vec<Tracked> a;
    for (int i = 0; i < 5; ++i) a.emplace(i);
    const Tracked* block = a.as_ptr();
    // The block is handed over, not its elements, which is why `b` has the same pointer.
    Vec<Tracked> b(::std::move(a));
    EXPECT_EQ(a.len(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(b.as_ptr(), block);
    Vec<Tracked> c;
    c.emplace(99);
    c = ::std::move(b); // destroys c's old element
    EXPECT_EQ(b.len(), 0u);
    EXPECT_EQ(c.len(), 5u);
    EXPECT_EQ(Tracked::live, 5);
    a.push(Tracked(7)); // a moved-from vector is usable
    EXPECT_EQ(a.len(), 1u);
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(Tracked::copies, 0);
}

// A value taken from the vector itself must survive the growth that its
// push causes.
TEST(Vec, PushOfItsOwnElementWhileGrowing) {
  Vec<::std::string> v;
  // Forty characters exceed the usual in-object string buffer, so the string owns heap memory and
  // a stale reference to it would do visible harm.
  v.push(::std::string(40, 'x'));
  // The first capacity is 4, so the fifth push (i == 3) grows while its argument is an element of
  // the block being replaced.
  for (int i = 0; i < 6; ++i) v.push(v[0]);
  for (const ::std::string& s : v) EXPECT_EQ(s, ::std::string(40, 'x'));
  Vec<int> ints;
  ints.push(42);
  // Each push takes the last element, so one wrong read would carry on to ints[20].
  for (int i = 0; i < 20; ++i) ints.push(ints[ints.len() - 1]);
  EXPECT_EQ(ints[20], 42);
}

TEST(Vec, NestedVectorsRelocateBytewise) {
  // The outer vector may copy the bytes of its inner vectors even though their elements, Tracked,
  // must be moved one by one.
  static_assert(alloc::raw_vec::is_trivially_relocatable<Vec<Tracked>>);
  Tracked::reset();
  {
    Vec<Vec<Tracked>> outer;
    for (int i = 0; i < 40; ++i) {
      Vec<Tracked> inner;
      for (int k = 0; k <= i; ++k) inner.emplace(k);
      outer.push(::std::move(inner));
    }
    EXPECT_EQ(outer[39].len(), 40u);
    EXPECT_EQ(outer[39][39].value, 39);
    // Both calls shift the vectors behind the index by one place; an inner vector lost or freed
    // twice in the shift would show in `live`.
    outer.remove(0);
    outer.insert(5, Vec<Tracked>());
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(Vec, AccessorsAndFromSlice) {
  const int items[] = {3, 1, 4, 1, 5};
  Vec<int> v = Vec<int>::from_slice(Slice<int>(items));
  EXPECT_EQ(v.capacity(), 5u);
  EXPECT_EQ(v.as_slice().len(), 5u);
  v.as_mut_slice()[0] = 9;
  EXPECT_EQ(*v.get(0), 9);
  EXPECT_TRUE(v.get(5).is_none());
  EXPECT_EQ(*v.last(), 5);
  // The vector owns a copy of the slice, so the 9 written above has not reached `items`.
  EXPECT_FALSE(v == Vec<int>::from_slice(Slice<int>(items)));
  v[0] = 3;
  EXPECT_TRUE(v == Vec<int>::from_slice(Slice<int>(items)));
}

// Every index check names the index, the length and the caller's line.
TEST(VecDeathTest, IndexChecksReportTheCallersLine) {
  Vec<int> v;
  for (int i = 0; i < 3; ++i) v.push(i);
  // Start of the pattern; the line number and any column follow it. The five calls must stay
  // directly below `line`, on consecutive lines with nothing between them, because their expected
  // numbers are line to line + 4. That is why the formatter is off there.
  const ::std::string at = "tests/alloc/vec/vec_test.cpp:";
  // clang-format off
  const int line = __LINE__ + 1;
  VESK_EXPECT_PANIC(v.insert(4, 0), at + ::std::to_string(line) + ":[0-9]+:\ninsertion index \\(is 4\\) should be <= len \\(is 3\\)\n");
  VESK_EXPECT_PANIC((void)v.remove(3), at + ::std::to_string(line + 1) + ":[0-9]+:\nremoval index \\(is 3\\) should be < len \\(is 3\\)\n");
  VESK_EXPECT_PANIC((void)v.swap_remove(7), at + ::std::to_string(line + 2) + ":[0-9]+:\nswap_remove index \\(is 7\\) should be < len \\(is 3\\)\n");
  VESK_EXPECT_PANIC((void)v.split_off(4), at + ::std::to_string(line + 3) + ":[0-9]+:\n`at` split index \\(is 4\\) should be <= len \\(is 3\\)\n");
  VESK_EXPECT_PANIC((void)v[3], at + ::std::to_string(line + 4) + ":[0-9]+:\nindex out of bounds: the len is 3 but the index is 3\n");
  // clang-format on
  // The boundaries themselves are fine.
  v.insert(3, 7);
  // The length is now 4: splitting at 4 gives an empty tail, and 3 is the last index that can be
  // removed.
  EXPECT_EQ(v.split_off(4).len(), 0u);
  EXPECT_EQ(v.remove(3), 7);
}

} // namespace
} // namespace vesk

// Arc from several threads at once: clones and drops, upgrades racing the
// last drop, and the one winner of `into_inner`. Small on purpose: the
// ThreadSanitizer build checks the orderings.

#include "alloc/src/sync/arc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vesk {
namespace {

constexpr int THREADS = 4;

// Written before the value is shared and checked by whoever destroys it:
// the destroying thread must see every owner's writes.
struct Payload {
  static inline ::std::atomic<int> constructed{0};
  static inline ::std::atomic<int> destroyed{0};
  static inline ::std::atomic<int> bad_reads{0};
  int fields[8];
  explicit Payload(int v) {
    for (int& f : fields) f = v;
    constructed.fetch_add(1);
  }
  Payload(const Payload& other) {
    for (int i = 0; i < 8; ++i) fields[i] = other.fields[i];
    constructed.fetch_add(1);
  }
  Payload& operator=(const Payload&) = delete;
  // Checks, then poisons the fields: a write that races with any owner's
  // read unless the last drop acquired the others' releases.
  ~Payload() {
    for (int f : fields)
      if (f != fields[0]) bad_reads.fetch_add(1);
    for (int& f : fields) f = -1;
    destroyed.fetch_add(1);
  }
  bool intact(int v) const {
    for (int f : fields)
      if (f != v) return false;
    return true;
  }
};

void reset() {
  Payload::constructed = 0;
  Payload::destroyed = 0;
  Payload::bad_reads = 0;
}

TEST(ArcThreads, ClonesAndDropsFromEveryThreadDestroyOnce) {
  reset();
  {
    Arc<Payload> shared = Arc<Payload>::make(7);
    ::std::vector<::std::thread> threads;
    ::std::atomic<int> bad{0};
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([mine = shared.clone(), &bad] {
        for (int i = 0; i < 2000; ++i) {
          Arc<Payload> copy = mine.clone();
          auto weak = copy.downgrade();
          Option<Arc<Payload>> again = weak.upgrade();
          if (!again.is_some() || !(*again)->intact(7)) bad.fetch_add(1);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(shared.strong_count(), 1u);
    EXPECT_EQ(shared.weak_count(), 0u);
    EXPECT_EQ(Payload::destroyed.load(), 0);
  }
  EXPECT_EQ(Payload::destroyed.load(), 1);
  EXPECT_EQ(Payload::bad_reads.load(), 0);
}

// The last owner goes in one thread while others upgrade their Weak: an
// upgrade either gets the whole value or none, never a destroyed one.
TEST(ArcThreads, UpgradesRacingTheLastDropSeeAWholeValueOrNone) {
  for (int round = 0; round < 50; ++round) {
    reset();
    Arc<Payload> shared = Arc<Payload>::make(round);
    ::std::atomic<bool> go{false};
    ::std::atomic<int> bad{0};
    ::std::vector<::std::thread> threads;
    for (int t = 0; t < THREADS - 1; ++t) {
      threads.emplace_back([weak = shared.downgrade(), &go, &bad, round] {
        while (!go.load(::std::memory_order_acquire)) {
        }
        for (int i = 0; i < 200; ++i) {
          Option<Arc<Payload>> strong = weak.upgrade();
          if (strong.is_none()) break;
          if (!(*strong)->intact(round)) bad.fetch_add(1);
        }
      });
    }
    go.store(true, ::std::memory_order_release);
    { Arc<Payload> last = ::std::move(shared); }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(Payload::destroyed.load(), 1);
  }
}

TEST(ArcThreads, ExactlyOneOwnerGetsTheValueFromIntoInner) {
  for (int round = 0; round < 50; ++round) {
    reset();
    Arc<Payload> shared = Arc<Payload>::make(1);
    ::std::vector<Arc<Payload>> owners;
    for (int t = 0; t < THREADS; ++t) owners.push_back(shared.clone());
    { Arc<Payload> gone = ::std::move(shared); }
    ::std::atomic<int> winners{0};
    ::std::vector<::std::thread> threads;
    for (auto& owner : owners) {
      threads.emplace_back([&owner, &winners] {
        Option<Payload> value = owner.into_inner();
        if (value.is_some() && value->intact(1)) winners.fetch_add(1);
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
    // The value in the block and every copy moved out of it are gone.
    EXPECT_EQ(Payload::destroyed.load(), Payload::constructed.load());
  }
}

// One thread writes through get_mut whenever its Arc is unique while the
// other turns its owner into a Weak and reads through an upgrade: a
// uniqueness check that missed the new Weak would let the two race on the
// value, which the ThreadSanitizer build reports.
TEST(ArcThreads, GetMutNeverRunsBesideAnUpgradableWeak) {
  for (int round = 0; round < 200; ++round) {
    Arc<int> mine = Arc<int>::make(0);
    ::std::atomic<int> read{-1};
    ::std::thread other([theirs = mine.clone(), &read]() mutable {
      auto weak = theirs.downgrade();
      { Arc<int> gone = ::std::move(theirs); }
      Option<Arc<int>> again = weak.upgrade();
      if (again.is_some()) read.store(**again);
    });
    int writes = 0;
    for (int i = 0; i < 100; ++i) {
      Option<int&> value = mine.get_mut();
      if (value.is_some()) {
        *value += 1;
        ++writes;
      }
    }
    other.join();
    EXPECT_EQ(*mine, writes);
    EXPECT_LE(read.load(), writes);
  }
}

} // namespace
} // namespace vesk

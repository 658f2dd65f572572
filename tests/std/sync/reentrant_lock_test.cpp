// The reentrant lock: the owner relocks at once, other threads wait until
// the owner's last guard goes, the count's overflow, and many threads
// through nested critical sections.

#include "core/src/cell/ref_cell.h"
#include "std/src/sync/reentrant_lock.h"
#include "std/src/thread/current.h"
#include "vesk/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::sync::ReentrantLock;

bool try_lock_elsewhere(ReentrantLock<int>& lock) {
  bool got = true;
  ::std::thread other([&] { got = lock.try_lock().is_some(); });
  other.join();
  return got;
}

TEST(ReentrantLock, OwnerRelocksAndOthersWaitForTheLastGuard) {
  static ReentrantLock<int> lock(5);
  {
    auto outer = lock.lock();
    auto inner = lock.lock();
    EXPECT_EQ(*inner, 5);
    auto third = lock.try_lock();
    ASSERT_TRUE(third.is_some());
    EXPECT_FALSE(try_lock_elsewhere(lock));
    { auto gone = ::std::move(inner); }
    EXPECT_FALSE(try_lock_elsewhere(lock)) << "released after the first of three guards";
  }
  EXPECT_TRUE(try_lock_elsewhere(lock));
  // The other thread's guard is gone too: this thread takes it again.
  EXPECT_TRUE(lock.try_lock().is_some());
}

// A thread that waits in lock() gets the lock once the owner lets go of
// all its levels, and owns it then (its own relock does not wait).
TEST(ReentrantLock, WaiterTakesOverAfterTheOwner) {
  static ReentrantLock<int> lock;
  ::std::atomic<int> stage{0};
  auto held = lock.lock();
  auto again = lock.lock();
  ::std::thread waiter([&] {
    stage = 1;
    auto mine = lock.lock();
    auto nested = lock.lock();
    stage = 2;
  });
  while (stage.load() != 1) ::std::this_thread::yield();
  { auto release = ::std::move(again); }
  EXPECT_NE(stage.load(), 2);
  { auto release = ::std::move(held); }
  waiter.join();
  EXPECT_EQ(stage.load(), 2);
}

TEST(ReentrantLock, CountOverflowPanicsAndTryLockRefuses) {
  static ReentrantLock<int> lock;
  auto first = lock.lock();
  // Four billion relocks take too long for a test; the count is the field
  // after the owner and the mutex word.
  auto& raw = reinterpret_cast<vesk::std::sync::detail::ReentrantLockRaw&>(lock);
  const u32 almost = vesk::std::sync::detail::ReentrantLockRaw::MAX_HOLD_COUNT;
  ::std::memcpy(reinterpret_cast<u8*>(&raw) + 12, &almost, sizeof almost);
  EXPECT_TRUE(lock.try_lock().is_none());
  const auto caught = vesk::testing::catch_panic([&] { auto too_many = lock.lock(); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(caught.message, "lock count overflow in reentrant mutex");
  EXPECT_TRUE(caught.report_contains("reentrant_lock_test.cpp")) << caught.report;
  const u32 one = 1;
  ::std::memcpy(reinterpret_cast<u8*>(&raw) + 12, &one, sizeof one);
}

// The owner is the ThreadId: a thread whose id was never asked for gets
// one on its first lock, and it is the same id current_id reports.
TEST(ReentrantLock, OwnerIsTheThreadsId) {
  static ReentrantLock<int> lock;
  u64 owner = 0, id = 0;
  ::std::thread fresh([&] {
    auto guard = lock.lock();
    owner = reinterpret_cast<vesk::std::sync::detail::ReentrantLockRaw&>(lock).owner.load();
    id = vesk::std::thread::current_id().as_u64();
  });
  fresh.join();
  EXPECT_NE(owner, 0u);
  EXPECT_EQ(owner, id);
  EXPECT_EQ(reinterpret_cast<vesk::std::sync::detail::ReentrantLockRaw&>(lock).owner.load(), 0u);
}

// 16 threads, each taking the lock one to three levels deep, write a pair
// that must always be equal inside the critical section; the cell would
// also panic if two threads were inside at once.
TEST(ReentrantLock, SixteenThreadsThroughNestedSections) {
  struct Pair {
    u64 a = 0, b = 0;
  };
  static ReentrantLock<core::cell::RefCell<Pair>> lock;
  constexpr int THREADS = 16, ROUNDS = 2000;
  ::std::atomic<int> torn{0};
  ::std::vector<::std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; ++round) {
        auto outer = lock.lock();
        const int depth = (t + round) % 3;
        auto middle =
            depth >= 1 ? lock.try_lock() : Option<vesk::std::sync::ReentrantLockGuard<core::cell::RefCell<Pair>>>();
        auto cell = outer->borrow_mut();
        if (cell->a != cell->b) torn.fetch_add(1);
        ++cell->a;
        if (depth == 2) {
          auto inner = lock.lock();
          if (inner->try_borrow().is_ok()) torn.fetch_add(1);
        }
        ++cell->b;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);
  auto done = lock.lock();
  EXPECT_EQ(done->borrow()->a, u64{THREADS} * ROUNDS);
  EXPECT_EQ(done->borrow()->b, u64{THREADS} * ROUNDS);
}

} // namespace

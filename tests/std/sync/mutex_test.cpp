// The mutexes: the futex word's protocol, poisoning, the two typed
// flavours, and many threads through one critical section.

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/sync/poison/mutex.h"
#include "support/futex_fake.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::panic::catch_unwind;
using vesk::testing::FutexFake;

// Covers the raw lock first, then the poisoning and plain mutexes, and finally both under load.
// Panics are raised on purpose while a guard is alive and caught outside it, so that unwinding
// drops the guard before the mutex is looked at again. Because the locks are not re-entrant, a
// guard or an error that carries one has to be gone before the same thread calls `lock` again.
constexpr Location HERE{"test.vsk", 1, 1};

TEST(RawMutex, UncontendedLockingMakesNoFutexCall) {
  FutexFake fake;
  FutexFake::reset();
  vesk::std::sys::sync::Mutex mutex;
  for (int i = 0; i < 1000; ++i) {
    mutex.lock();
    mutex.unlock();
  }
  EXPECT_TRUE(mutex.try_lock());
  // A failed attempt returns false at once, even to the thread that holds the lock.
  EXPECT_FALSE(mutex.try_lock());
  // The failed attempt above must not mark the word contended, or this unlock would make a wake
  // call and break the zero count below.
  mutex.unlock();
  EXPECT_EQ(FutexFake::waits.load(), 0);
  EXPECT_EQ(FutexFake::wakes.load(), 0);
}

// A waiter that went to sleep marks the word contended, so the holder's
// unlock must wake it; the waiter then holds the lock with the word still
// contended, so its own unlock wakes too.
TEST(RawMutex, ContendedUnlockWakesTheSleeper) {
  FutexFake fake;
  FutexFake::reset();
  vesk::std::sys::sync::Mutex mutex;
  mutex.lock();
  ::std::atomic<bool> got{false};
  ::std::thread waiter([&] {
    mutex.lock();
    got = true;
    mutex.unlock();
  });
  while (FutexFake::waits.load() == 0) ::std::this_thread::yield();
  // A futex wait has been counted, so the waiter has found the lock taken, and this thread has not
  // released it yet.
  EXPECT_FALSE(got.load());
  mutex.unlock();
  waiter.join();
  EXPECT_TRUE(got.load());
  // One wake comes from the unlock above and one from the waiter's own; the join makes sure that
  // the second has been counted.
  EXPECT_GE(FutexFake::wakes.load(), 2);
}

TEST(PoisonMutex, PanicWhileHoldingPoisonsAndTheValueStaysReachable) {
  vesk::std::sync::poison::Mutex<int> mutex(1);
  auto result = catch_unwind([&] {
    auto guard = mutex.lock().unwrap();
    *guard = 2;
    // Unwinding runs the guard's destructor, which both poisons the mutex and unlocks it.
    core::panicking::panic("inside", HERE);
  });
  ASSERT_TRUE(result.is_err());
  EXPECT_TRUE(mutex.is_poisoned());

  auto locked = mutex.lock();
  ASSERT_TRUE(locked.is_err());
  // Locking a poisoned mutex still acquires it. The guard is moved out of the error and goes on
  // holding the lock.
  auto guard = locked.release_error().into_inner();
  EXPECT_EQ(*guard, 2);
  *guard = 3;
}

TEST(PoisonMutex, TryLockReportsBothFailures) {
  vesk::std::sync::poison::Mutex<int> mutex(5);
  {
    // The inner block ends this guard's life; otherwise the `lock` after it would wait for its own
    // thread.
    auto held = mutex.lock().unwrap();
    auto busy = mutex.try_lock();
    ASSERT_TRUE(busy.is_err());
    EXPECT_TRUE(busy.error().is_would_block());
    EXPECT_EQ(vesk::testing::format(format_args<"{}">(busy.error())),
              "try_lock failed because the operation would block");
    EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(busy.error())), "WouldBlock");
  }
  (void)catch_unwind([&] {
    auto guard = mutex.lock().unwrap();
    core::panicking::panic("inside", HERE);
  });
  // The lock is free this time, so the attempt acquires it and reports the poison instead of
  // "would block".
  auto poisoned = mutex.try_lock();
  ASSERT_TRUE(poisoned.is_err());
  ASSERT_TRUE(poisoned.error().is_poisoned());
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(poisoned.error())), "poisoned lock: another task failed inside");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(poisoned.error())), "Poisoned(..)");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(poisoned.error().poison_error())), "PoisonError { .. }");
  // `get_ref` reaches the guard inside the error and the outer `*` reads the value, still 5.
  EXPECT_EQ(*poisoned.error().poison_error().get_ref(), 5);
  // The guard inside the error still holds the lock.
  EXPECT_TRUE(mutex.try_lock().error().is_would_block());
}

// Runs `body` in a destructor during the unwinding of a panic, so that the
// thread is already panicking when it takes the lock.
template <class F> void while_unwinding(F body) {
  struct RunsOnUnwind {
    F* body;
    // Destructors are noexcept by default, so an exception that left `body` here would end the
    // process.
    ~RunsOnUnwind() { (*body)(); }
  };
  (void)catch_unwind([&] {
    // Has to be constructed before the panic, since unwinding only destroys objects that already
    // exist.
    RunsOnUnwind runs{&body};
    core::panicking::panic("unwinding", HERE);
  });
}

TEST(PoisonMutex, OnlyAPanicThatBeganInsideTheCriticalSectionPoisons) {
  vesk::std::sync::poison::Mutex<int> mutex(0);
  bool was_panicking = false;
  while_unwinding([&] {
    // Recorded so that the test cannot pass by running the closure outside a panic.
    was_panicking = vesk::std::panicking::thread_is_panicking();
    // This guard is also dropped while the thread is panicking. The mutex stays unpoisoned because
    // the panic was under way before the lock was taken.
    auto guard = mutex.lock();
    EXPECT_TRUE(guard.is_ok());
  });
  ASSERT_TRUE(was_panicking);
  EXPECT_FALSE(mutex.is_poisoned());

  // The temporary result releases the lock at the end of the statement, which lets the closure
  // below take it.
  EXPECT_TRUE(mutex.lock().is_ok());
  (void)catch_unwind([&] {
    auto guard = mutex.lock().unwrap();
    core::panicking::panic("inside", HERE);
  });
  EXPECT_TRUE(mutex.is_poisoned());
  mutex.clear_poison();
  EXPECT_TRUE(mutex.lock().is_ok());
}

TEST(PoisonMutex, MovedGuardsUnlockOnce) {
  vesk::std::sync::poison::Mutex<::std::string> mutex("a");
  auto first = mutex.lock().unwrap();
  first->append("b");
  auto second = ::std::move(first);
  // Ownership moved with the guard: `first` is still in scope, but `second` now keeps the mutex
  // locked.
  EXPECT_TRUE(mutex.try_lock().is_err());
  { auto gone = ::std::move(second); }
  // Succeeds because `gone` released the lock at the end of its block. The moved-from guards must
  // not unlock again when they are destroyed, as `again` is the owner now.
  auto again = mutex.try_lock();
  ASSERT_TRUE(again.is_ok());
  EXPECT_EQ(*again.value(), "ab");
}

TEST(NonpoisonMutex, APanicLeavesTheValueAsItWas) {
  vesk::std::sync::nonpoison::Mutex<int> mutex(1);
  (void)catch_unwind([&] {
    auto guard = mutex.lock();
    *guard = 9;
    core::panicking::panic("inside", HERE);
  });
  // Unwinding unlocked the mutex without leaving a mark, so the half-done change is visible as 9.
  // The temporary guard is dropped before the next line locks again.
  EXPECT_EQ(*mutex.lock(), 9);
  auto held = mutex.lock();
  auto busy = mutex.try_lock();
  ASSERT_TRUE(busy.is_err());
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(busy.error())),
            "try_lock failed because the operation would block");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(busy.error())), "WouldBlock");
}

TEST(MutexStatics, AreConstantInitialisedAndVoidHoldsNothing) {
  static constinit vesk::std::sync::poison::Mutex<void> lock;
  static constinit vesk::std::sync::nonpoison::Mutex<u64> counter;
  // With no value to store, the lock and its poison state must fit in 8 bytes.
  static_assert(sizeof(vesk::std::sync::poison::Mutex<void>) <= 8);
  auto guard = lock.lock();
  EXPECT_TRUE(guard.is_ok());
  *counter.lock() += 1;
  // The increment's temporary guard ended with its own statement, so this second lock cannot block
  // on it.
  EXPECT_EQ(*counter.lock(), 1u);
}

// Sixteen threads increment a counter that is read and written in two
// steps; any overlap of critical sections loses an increment.
template <class M, class Lock> void hammer(M& mutex, Lock lock) {
  // `lock` hides the difference between the flavours: it takes the mutex and returns a bare guard
  // for either.
  constexpr int kThreads = 16;
  constexpr int kIncrements = 5000;
  ::std::vector<::std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        auto guard = lock(mutex);
        // Reading here and writing two lines below leaves a gap: two overlapping threads would
        // both see, say, 7 and both store 8.
        const u64 seen = guard->first;
        guard->second += 1;
        guard->first = seen + 1;
      }
    });
  }
  // The threads use `mutex` and `lock` by reference, so they must end before this function
  // returns.
  for (auto& thread : threads) thread.join();
  auto guard = lock(mutex);
  // 16 * 5000 = 80000. The braces make the product a u64 like the counter.
  EXPECT_EQ(guard->first, u64{kThreads} * kIncrements);
  EXPECT_EQ(guard->second, u64{kThreads} * kIncrements);
}

TEST(MutexStress, SixteenThreadsLoseNoIncrement) {
  vesk::std::sync::poison::Mutex<::std::pair<u64, u64>> poisoning;
  // `unwrap` would panic on a poisoned mutex, but no thread panics while holding this one.
  hammer(poisoning, [](auto& m) { return m.lock().unwrap(); });
  vesk::std::sync::nonpoison::Mutex<::std::pair<u64, u64>> plain;
  hammer(plain, [](auto& m) { return m.lock(); });
}

} // namespace

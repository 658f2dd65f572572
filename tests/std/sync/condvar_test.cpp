// The futex wait and the condition variables: deadlines, interruptions,
// lost notifications, and notifications racing timeouts.

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sync/nonpoison/condvar.h"
#include "std/src/sync/poison/condvar.h"
#include "std/src/time/instant.h"
#include "support/futex_fake.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using core::time::Duration;
using vesk::std::panic::catch_unwind;
using vesk::std::sys::sync::futex::Futex;
using vesk::std::sys::sync::futex::futex_wait;
using vesk::std::time::Instant;
using vesk::testing::FutexFake;

// Checks timed futex waits first, then the condition variables built for the poisoning and plain
// mutexes. The futex tests inject failures through FutexFake and read back its counters and
// recorded deadlines; these are static, so a test that uses them calls `reset` before anything
// else. The poisoning condvar takes a guard moved into the wait and hands it back with the
// outcome, while the plain one works through a guard the caller keeps.
constexpr Location HERE{"test.vsk", 1, 1};

TEST(FutexWait, ReturnsAtOnceWhenTheWordMovedOn) {
  FutexFake fake;
  FutexFake::reset();
  Futex word{1};
  // The word holds 1 and the caller expects 0, so the wait ends before any futex call. True means
  // "not timed out".
  EXPECT_TRUE(futex_wait(&word, 0, Duration::from_secs(10)));
  EXPECT_EQ(FutexFake::waits.load(), 0);
}

TEST(FutexWait, TimesOutAtTheDeadline) {
  Futex word{0};
  const Instant start = Instant::now();
  // The word does equal the expected 0 and nobody wakes it, so only the deadline can end this
  // wait.
  EXPECT_FALSE(futex_wait(&word, 0, Duration::from_millis(20)));
  EXPECT_GE(start.elapsed(), Duration::from_millis(20));
  EXPECT_FALSE(futex_wait(&word, 0, Duration::ZERO));
}

// An interrupted wait goes on with the same absolute deadline, so signals
// cannot stretch it.
TEST(FutexWait, InterruptionsKeepTheDeadline) {
  FutexFake fake;
  FutexFake::reset();
  FutexFake::fail_errno = EINTR;
  // The first two waits fail with EINTR; the third is left to run into the deadline.
  FutexFake::fail_waits = 2;
  Futex word{0};
  EXPECT_FALSE(futex_wait(&word, 0, Duration::from_millis(5)));
  // Stops the test here if fewer failures were recorded, because both deadline entries are read
  // below.
  ASSERT_EQ(FutexFake::failed, 2);
  ASSERT_TRUE(FutexFake::had_deadline[0]);
  // A timeout restarted after each interruption would give the second call a later time than the
  // first.
  EXPECT_EQ(FutexFake::deadlines[0].tv_sec, FutexFake::deadlines[1].tv_sec);
  EXPECT_EQ(FutexFake::deadlines[0].tv_nsec, FutexFake::deadlines[1].tv_nsec);
  // Two interrupted calls plus the one that timed out.
  EXPECT_EQ(FutexFake::waits.load(), 3);
}

TEST(FutexWait, OtherFailuresCountAsWakeUps) {
  FutexFake fake;
  FutexFake::reset();
  FutexFake::fail_errno = EAGAIN;
  FutexFake::fail_waits = 1;
  Futex word{0};
  // Only an interruption is retried. Any caller must therefore recheck its own condition after
  // true, since the word here is still 0.
  EXPECT_TRUE(futex_wait(&word, 0, Duration::from_secs(10)));
  EXPECT_EQ(FutexFake::waits.load(), 1);
}

TEST(FutexWait, ATimeoutBeyondTheClockHasNoDeadline) {
  FutexFake fake;
  FutexFake::reset();
  // Nobody wakes this word and there is no deadline, so the injected failure is what lets the test
  // end.
  FutexFake::fail_errno = EAGAIN;
  FutexFake::fail_waits = 1;
  Futex word{0};
  EXPECT_TRUE(futex_wait(&word, 0, Duration::MAX));
  ASSERT_EQ(FutexFake::failed, 1);
  EXPECT_FALSE(FutexFake::had_deadline[0]);
}

TEST(Condvar, ZeroTimeoutTimesOutAndLostNotificationsStayLost) {
  vesk::std::sync::poison::Mutex<int> mutex(0);
  vesk::std::sync::poison::Condvar condvar;
  auto guard = mutex.lock().unwrap();
  auto [after_zero, zero] = condvar.wait_timeout(::std::move(guard), Duration::ZERO).unwrap();
  EXPECT_TRUE(zero.timed_out());
  // Nothing waited, so nothing is stored for the next wait.
  condvar.notify_one();
  condvar.notify_all();
  // `after_zero` has held the lock since the first wait returned, and it is moved on into this
  // one.
  auto [after_wait, timeout] = condvar.wait_timeout(::std::move(after_zero), Duration::from_millis(10)).unwrap();
  EXPECT_TRUE(timeout.timed_out());
  EXPECT_EQ(*after_wait, 0);
}

TEST(Condvar, AnUnboundedTimeoutWaitsForTheNotification) {
  vesk::std::sync::poison::Mutex<bool> mutex(false);
  vesk::std::sync::poison::Condvar condvar;
  ::std::thread notifier([&] {
    ::std::this_thread::sleep_for(::std::chrono::milliseconds(20));
    *mutex.lock().unwrap() = true;
    // The temporary guard of the line above is already gone, so the woken thread can take the
    // mutex at once.
    condvar.notify_one();
  });
  // The closure says when to keep waiting, not when to stop. Should the notifier win the race to
  // the lock, `ready` is already true and no notification is needed.
  auto [guard, timeout] =
      condvar.wait_timeout_while(mutex.lock().unwrap(), Duration::MAX, [](bool& ready) { return !ready; }).unwrap();
  EXPECT_FALSE(timeout.timed_out());
  EXPECT_TRUE(*guard);
  notifier.join();
}

TEST(Condvar, WaitReportsAMutexPoisonedMeanwhile) {
  vesk::std::sync::poison::Mutex<int> mutex(0);
  vesk::std::sync::poison::Condvar condvar;
  auto guard = mutex.lock().unwrap();
  ::std::thread poisoner([&] {
    (void)catch_unwind([&] {
      // The main thread holds the lock until `wait_while` releases it, so this blocks until the
      // wait has begun.
      auto inner = mutex.lock().unwrap();
      *inner = 1;
      condvar.notify_all();
      // Unwinding destroys `inner`, which poisons and unlocks. The notified waiter can only retake
      // the mutex after that, so it is sure to find the poison.
      core::panicking::panic("poisoner", HERE);
    });
  });
  auto result = condvar.wait_while(::std::move(guard), [](int& value) { return value == 0; });
  poisoner.join();
  ASSERT_TRUE(result.is_err());
  // The error carries the reacquired guard, through which the 1 written before the panic is read.
  EXPECT_EQ(*result.error().get_ref(), 1);
}

TEST(Condvar, DebugHidesItsState) {
  vesk::std::sync::poison::Condvar poisoning;
  vesk::std::sync::nonpoison::Condvar plain;
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(poisoning)), "Condvar { .. }");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(plain)), "Condvar { .. }");
}

// Waiters with short timeouts race notifiers: every item handed over is
// taken exactly once, whether its taker woke by notification or by timeout.
TEST(CondvarStress, TimeoutsAndNotificationsRace) {
  constexpr int kProducers = 8;
  constexpr int kConsumers = 8;
  constexpr int kItems = 2000;
  // Both fields change only under the mutex, so the wait's predicate sees them in step.
  struct State {
    int available = 0;
    int produced = 0;
  };
  vesk::std::sync::nonpoison::Mutex<State> mutex;
  vesk::std::sync::nonpoison::Condvar condvar;
  ::std::atomic<int> taken{0};
  ::std::atomic<int> timeouts{0};
  ::std::vector<::std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kItems; ++i) {
        {
          auto guard = mutex.lock();
          guard->available += 1;
          guard->produced += 1;
        }
        // Mixes both kinds of notification: with i = 0, producer 0 notifies one waiter and
        // producer 1 notifies all.
        if ((i + p) % 2 == 0)
          condvar.notify_one();
        else
          condvar.notify_all();
      }
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      auto guard = mutex.lock();
      while (true) {
        // The guard is passed without a move and holds the lock again when the call returns, on a
        // timeout too.
        const auto result = condvar.wait_timeout_while(guard, Duration::from_micros(50), [](State& s) {
          return s.available == 0 && s.produced < kProducers * kItems;
        });
        if (result.timed_out()) {
          ++timeouts;
          continue;
        }
        // Without a timeout the predicate was false, so an empty stock means that `produced` has
        // reached 8 * 2000 = 16000.
        if (guard->available == 0) return; // all produced and taken
        guard->available -= 1;
        ++taken;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(taken.load(), kProducers * kItems);
  EXPECT_EQ(mutex.lock()->available, 0);
}

} // namespace

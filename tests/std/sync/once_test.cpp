// One-time initialisation: Once, OnceLock and LazyLock under racing
// callers, with initialisers that panic or fail, and their statics.

#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sync/lazy_lock.h"
#include "std/src/sync/once.h"
#include "std/src/sync/once_lock.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::panic::catch_unwind;
using vesk::std::sync::LazyLock;
using vesk::std::sync::Once;
using vesk::std::sync::OnceLock;
using vesk::std::sync::OnceState;

// Follows one-time initialisation from the bare Once up to OnceLock and LazyLock, which store a
// value as well. Initialisers succeed, return an error, panic or race, and the tests then check
// who ran, who waited and what is left for the next caller. A panic poisons a Once until a forced
// run completes and a LazyLock for good, while an OnceLock merely stays empty and can be tried
// again. Where races are tested, counters and pointers are compared after the threads have been
// joined.
constexpr Location HERE{"test.vsk", 1, 1};

// Constant initialisation is what lets these be statics with no start-up
// code; constinit refuses anything else. A new Once is not the zero word
// (zero means completed).
constinit Once STATIC_ONCE;
constinit OnceLock<u64> STATIC_LOCK;
constinit OnceLock<::std::string> STATIC_STRING_LOCK;
// The unary plus turns the lambda into a plain function pointer. It is called at the first use,
// not here.
constinit LazyLock<int> STATIC_LAZY(+[] { return 7; });
// A trivially destructible static needs no destructor call at program exit.
static_assert(::std::is_trivially_destructible_v<OnceLock<u64>>);
static_assert(::std::is_trivially_destructible_v<LazyLock<int>>);
// The whole state fits in one 32-bit word.
static_assert(sizeof(Once) == 4);

TEST(OnceStatics, StartIncompleteAndComplete) {
  EXPECT_FALSE(STATIC_ONCE.is_completed());
  int runs = 0;
  STATIC_ONCE.call_once([&] { ++runs; });
  // Returns without calling its closure, which is why `runs` stays at 1.
  STATIC_ONCE.call_once([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(STATIC_ONCE.is_completed());
  EXPECT_EQ(STATIC_LOCK.get_or_init([] { return u64{42}; }), 42u);
  EXPECT_EQ(STATIC_STRING_LOCK.get_or_init([] { return ::std::string("text"); }), "text");
  EXPECT_EQ(*STATIC_LAZY, 7);
}

TEST(Once, ASecondCallerReturnsOnlyAfterTheRunFinished) {
  Once once;
  ::std::atomic<bool> started{false};
  ::std::atomic<bool> finished{false};
  ::std::thread runner([&] {
    once.call_once([&] {
      // Set from inside the initialiser, so the main thread makes its own call while this run is
      // still in progress, or at the earliest after it.
      started = true;
      ::std::this_thread::sleep_for(::std::chrono::milliseconds(30));
      finished = true;
    });
  });
  while (!started) ::std::this_thread::yield();
  bool ran_here = false;
  // Must block until the other run has ended: returning early would show `finished` still false.
  once.call_once([&] { ran_here = true; });
  EXPECT_TRUE(finished.load());
  EXPECT_FALSE(ran_here);
  runner.join();
}

TEST(Once, APanickedInitialiserPoisonsUntilAForcedRunCompletes) {
  Once once;
  (void)catch_unwind([&] { once.call_once([] { core::panicking::panic("first attempt", HERE); }); });
  EXPECT_FALSE(once.is_completed());

  // The call must stay on the very next line, because the report is searched for this number.
  const u32 call_line = __LINE__ + 1;
  // The closure is empty, so the panic caught here comes from the Once itself.
  const auto caught = vesk::testing::catch_panic([&] { once.call_once([] {}); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(caught.message, "Once instance has previously been poisoned");
  // The report names the caller's line, not the library's.
  EXPECT_NE(caught.report.find("once_test.cpp:" + ::std::to_string(call_line) + ":"), ::std::string::npos)
      << caught.report;
  // A plain `wait` panics on poison too, instead of sleeping for a completion that may not come.
  VESK_EXPECT_PANIC(once.wait(), "Once instance has previously been poisoned");

  bool saw_poisoned = false;
  // The forced call runs in spite of the poison and is told about it; returning normally then
  // marks the Once completed.
  once.call_once_force([&](const OnceState& state) { saw_poisoned = state.is_poisoned(); });
  EXPECT_TRUE(saw_poisoned);
  EXPECT_TRUE(once.is_completed());
  bool ran_again = false;
  once.call_once([&] { ran_again = true; });
  // Forcing overrides poison, not completion, so this closure is skipped as well.
  once.call_once_force([&](const OnceState&) { ran_again = true; });
  once.wait();
  EXPECT_FALSE(ran_again);
}

TEST(Once, ForcedWaitersSleepUntilSomeoneCompletes) {
  Once once;
  (void)catch_unwind([&] { once.call_once([] { core::panicking::panic("failed", HERE); }); });
  ::std::atomic<bool> returned{false};
  ::std::thread waiter([&] {
    // Ignores the poison left by the failed attempt and sleeps until a run completes.
    once.wait_force();
    returned = true;
  });
  ::std::this_thread::sleep_for(::std::chrono::milliseconds(20));
  // A waiter thread that is slow to start also leaves this false, so the short sleep cannot make
  // the test fail by chance.
  EXPECT_FALSE(returned.load());
  once.call_once_force([](const OnceState&) {});
  waiter.join();
  EXPECT_TRUE(returned.load());
}

TEST(Once, DebugForms) {
  Once once;
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(once)), "Once { .. }");
  ::std::string state_text;
  // The state is only handed to the closure, so it is formatted there and the text is kept.
  once.call_once_force([&](const OnceState& state) { state_text = vesk::testing::format(format_args<"{:?}">(state)); });
  EXPECT_EQ(state_text, "OnceState { poisoned: false }");
}

// Sixteen racing callers, a third of whose initialisers panic. Runs never
// overlap, exactly one completes, and each panicked run is followed by
// exactly one run that sees the poison.
TEST(OnceStress, RacingCallersSomeOfWhichPanic) {
  constexpr int kThreads = 16;
  // A completed Once cannot be started again, so each round makes a new one along with its
  // counters.
  for (int round = 0; round < 20; ++round) {
    Once once;
    ::std::atomic<int> running{0};
    ::std::atomic<int> overlaps{0};
    ::std::atomic<int> completed{0};
    ::std::atomic<int> panicked{0};
    ::std::atomic<int> saw_poison{0};
    ::std::atomic<int> go{0};
    ::std::vector<::std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        while (go.load() == 0) ::std::this_thread::yield();
        const auto outcome = catch_unwind([&] {
          // The forced form lets later callers go on after a panicked run; with `call_once` the
          // first panic would make them all panic.
          once.call_once_force([&](const OnceState& state) {
            // The count before the increment must be 0; anything else means that another
            // initialiser is still inside.
            if (running.fetch_add(1) != 0) ++overlaps;
            if (state.is_poisoned()) ++saw_poison;
            // Threads 0, 3, 6, 9, 12 and 15 panic if they get to run, which leaves ten that can
            // complete.
            if (t % 3 == 0) {
              ++panicked;
              // Has to come before the panic, which skips the rest of the closure; a count left at
              // 1 would look like an overlap to the next run.
              running.fetch_sub(1);
              core::panicking::panic("initialiser failed", HERE);
            }
            ++completed;
            running.fetch_sub(1);
          });
        });
        // Whoever returns normally returns after the completing run.
        if (outcome.is_ok()) {
          EXPECT_TRUE(once.is_completed());
        }
      });
    }
    // Releases the spinning threads together, so that they compete for the first run.
    go = 1;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(completed.load(), 1);
    // For example, if threads 0 and 3 panic and thread 1 then completes, there are two panics, and
    // the runs of 3 and 1 each see poison.
    EXPECT_EQ(saw_poison.load(), panicked.load());
  }
}

TEST(OnceLock, AFailedInitialiserLeavesItEmptyForTheNext) {
  OnceLock<int> lock;
  // An Err goes back to the caller and nothing is stored, so the lock can still be initialised.
  auto failed = lock.get_or_try_init([]() -> Result<int, int> { return Err(3); });
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error(), 3);
  EXPECT_TRUE(lock.get().is_none());

  (void)catch_unwind([&] { (void)lock.get_or_init([]() -> int { core::panicking::panic("no value", HERE); }); });
  EXPECT_TRUE(lock.get().is_none());

  // Neither the error nor the panic before it blocks a new attempt, so this initialiser runs and
  // its 5 is kept.
  EXPECT_EQ(lock.get_or_init([] { return 5; }), 5);
  // The lock is full, so the stored 5 comes back and the 6 is never used.
  auto again = lock.get_or_try_init([]() -> Result<int, int> { return Ok(6); });
  ASSERT_TRUE(again.is_ok());
  EXPECT_EQ(*again.value(), 5);
}

TEST(OnceLock, TryInsertOnAFullLockHandsTheValueBack) {
  OnceLock<::std::string> lock;
  auto first = lock.try_insert("first");
  ASSERT_TRUE(first.is_ok());
  EXPECT_EQ(*first.value(), "first");
  auto second = lock.try_insert("second, long enough to live on the heap");
  ASSERT_TRUE(second.is_err());
  // Compares addresses: the error points at the value already stored and carries the rejected one
  // beside it.
  EXPECT_EQ(second.error().first, first.value());
  EXPECT_EQ(second.error().second, "second, long enough to live on the heap");
  // Unlike `try_insert`, `set` returns just the rejected value, with no pointer to the stored one.
  auto set = lock.set("third");
  ASSERT_TRUE(set.is_err());
  EXPECT_EQ(set.error(), "third");
  EXPECT_EQ(*lock.get(), "first");
}

TEST(OnceLock, WaitReturnsTheValueStoredByAnotherThread) {
  OnceLock<int> lock;
  ::std::thread setter([&] {
    ::std::this_thread::sleep_for(::std::chrono::milliseconds(10));
    EXPECT_TRUE(lock.set(11).is_ok());
  });
  // Blocks until the setter has stored 11, or returns at once if it already has.
  EXPECT_EQ(lock.wait(), 11);
  setter.join();
}

// Counts constructions and destructions, to see what a lock drops.
struct Counted {
  // A plain int shared by the tests that use it: they set it to 0 first and touch it from one
  // thread only.
  static inline int alive = 0;
  int value;
  explicit Counted(int v) : value(v) { ++alive; }
  // A move adds one as well, because the moved-from object still runs its own destructor and
  // subtracts one.
  Counted(Counted&& other) noexcept : value(other.value) { ++alive; }
  // Code in a lock that tried to copy its value would not compile with this type.
  Counted(const Counted&) = delete;
  ~Counted() { --alive; }
};

TEST(OnceLock, DropsTheValueOnlyWhenOneIsStored) {
  Counted::alive = 0;
  { OnceLock<Counted> empty; }
  // Destroying a value that was never stored would bring the count to -1.
  EXPECT_EQ(Counted::alive, 0);
  {
    OnceLock<Counted> full;
    (void)full.get_or_init([] { return Counted(1); });
    // Temporaries made on the way in are gone by now, so just the stored value counts.
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(OnceLockStress, RacingGetOrInitRunsOneInitialiser) {
  constexpr int kThreads = 16;
  OnceLock<::std::string> lock;
  ::std::atomic<int> runs{0};
  ::std::atomic<int> go{0};
  ::std::vector<const ::std::string*> seen(kThreads);
  ::std::vector<::std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (go.load() == 0) ::std::this_thread::yield();
      // Each thread writes its own element, so the vector needs no lock; it is read only after the
      // joins.
      seen[t] = &lock.get_or_init([&] {
        ++runs;
        return ::std::string("made by ") + ::std::to_string(t);
      });
    });
  }
  go = 1;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs.load(), 1);
  for (int t = 0; t < kThreads; ++t) {
    // Equal addresses show that all callers were given the one stored string, not equal copies.
    EXPECT_EQ(seen[t], seen[0]);
  }
  // With a start position of 0, `rfind` can match only at the front, so this tests the prefix
  // whichever thread won.
  EXPECT_EQ(seen[0]->rfind("made by ", 0), 0u);
}

TEST(LazyLock, APanickedInitialiserPanicsEveryLaterUseFromAnyThread) {
  LazyLock lazy([]() -> int { core::panicking::panic("cannot compute", HERE); });
  (void)catch_unwind([&] { (void)lazy.force(); });
  // The initialiser's own message appeared only on the first use; from then on `force` and `*`
  // both report the poison.
  VESK_EXPECT_PANIC(lazy.force(), "LazyLock instance has previously been poisoned");
  VESK_EXPECT_PANIC(*lazy, "LazyLock instance has previously been poisoned");
  bool other_thread_panicked = false;
  ::std::thread other([&] { other_thread_panicked = catch_unwind([&] { (void)*lazy; }).is_err(); });
  // The flag is a plain bool, so it may be read only after this join.
  other.join();
  EXPECT_TRUE(other_thread_panicked);
}

// Holds a Counted so that the initialiser's own destruction is counted too.
struct CountedMaker {
  // Adds one to `alive` for as long as the initialiser exists.
  Counted token{0};
  bool fail = false;
  Counted operator()() {
    if (fail) core::panicking::panic("maker failed", HERE);
    return Counted(2);
  }
};

TEST(LazyLock, DropsWhatItHolds) {
  Counted::alive = 0;
  { LazyLock<Counted, CountedMaker> never_used{CountedMaker{}}; }
  EXPECT_EQ(Counted::alive, 0) << "the unused initialiser is dropped";
  {
    // The count here is 1 for the maker's token. The first use adds the value and drops the maker,
    // so it is 1 again; a maker kept alive would make it 2.
    LazyLock<Counted, CountedMaker> used{CountedMaker{}};
    EXPECT_EQ(used->value, 2);
    EXPECT_EQ(Counted::alive, 1) << "the initialiser is gone once it ran";
  }
  EXPECT_EQ(Counted::alive, 0);
  {
    LazyLock<Counted, CountedMaker> poisoned{CountedMaker{Counted(0), true}};
    (void)catch_unwind([&] { (void)poisoned.force(); });
    // The lock is still in scope here, so the maker was destroyed by the attempt and not by the
    // lock's destructor.
    EXPECT_EQ(Counted::alive, 0) << "the failed attempt consumed the initialiser";
  }
  // The poisoned lock holds neither maker nor value; dropping either once more would give -1.
  EXPECT_EQ(Counted::alive, 0);
}

TEST(LazyLockStress, RacingFirstUsesComputeOnce) {
  ::std::atomic<int> runs{0};
  // The closure refers to `runs`, which is declared first and therefore outlives the lock.
  LazyLock lazy([&] {
    ++runs;
    return 99;
  });
  ::std::vector<::std::thread> threads;
  // Any of the sixteen may be the one that computes; the others must wait for its 99.
  for (int t = 0; t < 16; ++t) threads.emplace_back([&] { EXPECT_EQ(*lazy, 99); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs.load(), 1);
}

} // namespace

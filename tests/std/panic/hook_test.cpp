// Panic hooks: the owned callable they are held in, installing, taking and
// replacing them, what a custom hook is told, and the default report as a
// hook value.

#include "alloc/src/boxed/box_fn.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/hook.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/backtrace/lock.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::panic::catch_unwind;
using vesk::std::panic::PanicHookInfo;
using vesk::std::panicking::Hook;

constexpr Location HERE{"hook.vsk", 3, 4};

struct Counted {
  int* destroyed;
  int payload[4];
  explicit Counted(int* d) : destroyed(d), payload{1, 2, 3, 4} {}
  Counted(Counted&& other) noexcept : destroyed(other.destroyed), payload{1, 2, 3, 4} { other.destroyed = nullptr; }
  ~Counted() {
    if (destroyed != nullptr) ++*destroyed;
  }
  int operator()(int x) const { return x + payload[3]; }
};

TEST(BoxFn, CallsOwnsAndDestroysItsCallableOnce) {
  int destroyed = 0;
  {
    alloc::boxed::BoxFn<int(int)> f = alloc::boxed::BoxFn<int(int)>::make(Counted(&destroyed));
    EXPECT_TRUE(f.is_some());
    EXPECT_EQ(f(10), 14);
    alloc::boxed::BoxFn<int(int)> moved = static_cast<alloc::boxed::BoxFn<int(int)>&&>(f);
    EXPECT_FALSE(f.is_some());
    EXPECT_EQ(moved(1), 5);
    EXPECT_EQ(destroyed, 0);
    moved = alloc::boxed::BoxFn<int(int)>::make([](int x) { return -x; });
    EXPECT_EQ(destroyed, 1) << "assignment destroys the old callable";
    EXPECT_EQ(moved(3), -3);
  }
  EXPECT_EQ(destroyed, 1);

  // The raw words round-trip ownership.
  auto raw = alloc::boxed::BoxFn<int(int)>::make(Counted(&destroyed)).into_raw();
  EXPECT_EQ(destroyed, 1);
  alloc::boxed::BoxFn<int(int)>::drop_raw(raw);
  EXPECT_EQ(destroyed, 2);

  const alloc::boxed::BoxFn<int(int)> empty;
  VESK_EXPECT_PANIC(empty(1), "called an empty BoxFn");
}

// What custom hooks saw, shared by the hooks below.
struct Seen {
  ::std::mutex lock;
  ::std::vector<::std::string> reports;
  void add(const PanicHookInfo& info) {
    const ::std::lock_guard<::std::mutex> guard(lock);
    reports.push_back(vesk::testing::format(format_args<"{}|unwind={}">(info, info.can_unwind)));
  }
};
Seen seen;

struct Recorder {
  void operator()(const PanicHookInfo& info) const { seen.add(info); }
};

// Restores the default report when a test ends.
struct DefaultHookAfterwards {
  ~DefaultHookAfterwards() { (void)vesk::std::panicking::take_hook(); }
};

TEST(Hook, ACustomHookReportsEveryPanicInsteadOfTheDefault) {
  const DefaultHookAfterwards restore;
  seen.reports.clear();
  vesk::std::panicking::set_hook(Recorder{});

  vesk::testing::detail::CapturedStderr stderr_capture;
  auto literal = catch_unwind([] { core::panicking::panic("literal", HERE); });
  auto formatted = catch_unwind([] { core::panicking::panic_fmt(format_args<"x = {}">(42), HERE); });
  const ::std::string written = stderr_capture.take();

  EXPECT_TRUE(literal.is_err());
  EXPECT_TRUE(formatted.is_err());
  EXPECT_EQ(written, "") << "the default report did not run";
  EXPECT_EQ(seen.reports, (::std::vector<::std::string>{"panicked at hook.vsk:3:4:\nliteral|unwind=true",
                                                        "panicked at hook.vsk:3:4:\nx = 42|unwind=true"}));
}

TEST(Hook, TakeHookHandsBackTheCustomHookAndLeavesTheDefault) {
  seen.reports.clear();
  vesk::std::panicking::set_hook(Recorder{});
  Hook taken = vesk::std::panicking::take_hook();
  ASSERT_TRUE(taken.is_some());
  const Str text = "direct";
  taken(PanicHookInfo{core::any::AnyRef::of(text), &HERE, false, false});
  EXPECT_EQ(seen.reports, (::std::vector<::std::string>{"panicked at hook.vsk:3:4:\ndirect|unwind=false"}));

  // The slot is empty again: the default report runs.
  VESK_EXPECT_PANIC(core::panicking::panic("after take", HERE),
                    "^\nthread 'main' \\([0-9]+\\) panicked at hook\\.vsk:3:4:\nafter take\n");
  EXPECT_EQ(seen.reports.size(), 1u);
}

// Right after start the slot is empty, and taking it yields the default
// report as a hook value, which installed again restores it.
TEST(Hook, TheTakenDefaultIsTheDefaultReport) {
  Hook default_report = vesk::std::panicking::take_hook();
  ASSERT_TRUE(default_report.is_some());
  const Str text = "called directly";
  vesk::testing::detail::CapturedStderr stderr_capture;
  default_report(PanicHookInfo{core::any::AnyRef::of(text), &HERE, true, true});
  EXPECT_TRUE(::std::regex_match(stderr_capture.take(),
                                 ::std::regex("\nthread 'main' \\(([0-9]+)\\) panicked at hook\\.vsk:3:4:\n"
                                              "called directly\n")));

  vesk::std::panicking::set_hook(static_cast<Hook&&>(default_report));
  VESK_EXPECT_PANIC(core::panicking::panic("restored", HERE), "panicked at hook\\.vsk:3:4:\nrestored\n");
  (void)vesk::std::panicking::take_hook();
}

// The previous hook's destructor runs after the write lock is released:
// a destructor that needed the lock (one that panics and so reads the
// hook, say) would otherwise deadlock.
int replaced_destroyed = 0;
bool lock_was_free_in_destructor = false;
struct CheckLockWhenDestroyed {
  bool armed = true;
  char bulk[64] = {}; // not zero-sized: lives in a heap block
  CheckLockWhenDestroyed() = default;
  CheckLockWhenDestroyed(CheckLockWhenDestroyed&& other) noexcept : armed(other.armed) { other.armed = false; }
  ~CheckLockWhenDestroyed() {
    if (!armed) return;
    ++replaced_destroyed;
    lock_was_free_in_destructor = vesk::std::panicking::HOOK.try_write().is_ok();
  }
  void operator()(const PanicHookInfo&) const {}
};

TEST(Hook, ReplacingAHookDestroysTheOldOneOutsideTheLock) {
  const DefaultHookAfterwards restore;
  vesk::std::panicking::set_hook(CheckLockWhenDestroyed{});
  EXPECT_EQ(replaced_destroyed, 0);
  vesk::std::panicking::set_hook(Recorder{});
  EXPECT_EQ(replaced_destroyed, 1);
  EXPECT_TRUE(lock_was_free_in_destructor);
}

// Panics on several threads at once all reach the hook, which they run
// under the read side together.
TEST(Hook, ConcurrentPanicsEachRunTheHook) {
  const DefaultHookAfterwards restore;
  seen.reports.clear();
  vesk::std::panicking::set_hook(Recorder{});
  ::std::vector<::std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([i] {
      for (int round = 0; round < 20; ++round)
        (void)catch_unwind([i] { core::panicking::panic_fmt(format_args<"thread {}">(i), HERE); });
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(seen.reports.size(), 160u);
}

// The allocation-failure report asks whether its thread is inside a report
// already: the answer must follow the guard, moves included, and be per
// thread.
TEST(BacktraceLock, KnowsWhetherThisThreadHoldsIt) {
  namespace bt = vesk::std::sys::backtrace;
  EXPECT_FALSE(bt::held_by_current_thread());
  {
    bt::BacktraceLock guard = bt::lock();
    EXPECT_TRUE(bt::held_by_current_thread());
    bool elsewhere = true;
    ::std::thread([&elsewhere] { elsewhere = bt::held_by_current_thread(); }).join();
    EXPECT_FALSE(elsewhere);
    bt::BacktraceLock moved = static_cast<bt::BacktraceLock&&>(guard);
    EXPECT_TRUE(bt::held_by_current_thread()) << "the moved-to guard still holds it";
  }
  EXPECT_FALSE(bt::held_by_current_thread());
  EXPECT_TRUE(bt::LOCK.try_lock().is_ok()) << "released";
}

} // namespace

// The barrier: leaders, sizes that never block, text forms.

#include "core/src/fmt/format_args.h"
#include "std/src/sync/barrier.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::sync::Barrier;
using vesk::std::sync::BarrierWaitResult;
using vesk::testing::format;

TEST(Barrier, ThreeThreadsOneLeader) {
  Barrier barrier(3);
  ::std::atomic<int> leaders{0}, passed{0};
  ::std::vector<::std::thread> threads;
  // As many waits as the barrier's size make exactly one full cycle, so no thread is left blocked
  // and one of the three leads.
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      if (barrier.wait().is_leader()) ++leaders;
      ++passed;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(leaders.load(), 1);
  EXPECT_EQ(passed.load(), 3);
}

// Nobody passes before the last thread arrives.
TEST(Barrier, HoldsEveryoneUntilTheLastArrives) {
  Barrier barrier(3);
  ::std::atomic<int> passed{0}, leaders{0};
  ::std::vector<::std::thread> threads;
  // Two of the three places; the main thread holds back the third.
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      if (barrier.wait().is_leader()) ++leaders;
      ++passed;
    });
  // Both may be asleep or not yet arrived; neither may have passed.
  for (int i = 0; i < 1000; ++i) ::std::this_thread::yield();
  // Holds under any scheduling; the yields only give a thread that passed too early time to be
  // seen.
  EXPECT_EQ(passed.load(), 0);
  // Any of the three may be named leader, this thread included, so its result joins the same
  // count.
  if (barrier.wait().is_leader()) ++leaders;
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed.load(), 2);
  EXPECT_EQ(leaders.load(), 1);
}

TEST(Barrier, SizesZeroAndOneNeverBlock) {
  // Size 0 behaves as size 1: each wait completes a cycle alone, so all three calls lead.
  for (usize size : {usize{0}, usize{1}}) {
    Barrier barrier(size);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(barrier.wait().is_leader()) << "size " << size;
  }
}

TEST(Barrier, DebugForms) {
  Barrier barrier(2);
  EXPECT_EQ(format(format_args<"{:?}">(barrier)), "Barrier { .. }");
  EXPECT_EQ(format(format_args<"{:?}">(BarrierWaitResult(true))), "BarrierWaitResult { is_leader: true }");
  EXPECT_EQ(format(format_args<"{:?}">(BarrierWaitResult(false))), "BarrierWaitResult { is_leader: false }");
}

} // namespace

// Many threads on one channel or barrier, for ThreadSanitizer as much as
// for the checks: every message arrives exactly once and in its sender's
// order, nothing is lost when the receiver goes mid-stream, and a barrier
// orders plain memory accesses across many cycles.

#include "std/src/sync/barrier.h"
#include "std/src/sync/mpsc/channel.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::sync::Barrier;
using vesk::std::sync::mpsc::channel;
using vesk::std::sync::mpsc::sync_channel;

struct Message {
  int producer;
  int sequence;
};

// Sanitized builds run fewer rounds; the interleavings matter, not the count.
int scaled(int count) {
#ifdef VESK_TEST_SANITIZER
  return count / 10;
#else
  return count;
#endif
}

// Receives until disconnection and checks each producer's sequence.
void drain_in_order(auto& receiver, int producers, int per_producer) {
  ::std::vector<int> next(static_cast<usize>(producers), 0);
  int total = 0;
  while (true) {
    auto received = receiver.recv();
    if (received.is_err()) break;
    const Message m = *received;
    ASSERT_GE(m.producer, 0);
    ASSERT_LT(m.producer, producers);
    ASSERT_EQ(m.sequence, next[static_cast<usize>(m.producer)]) << "producer " << m.producer;
    ++next[static_cast<usize>(m.producer)];
    ++total;
  }
  EXPECT_EQ(total, producers * per_producer);
  for (int p = 0; p < producers; ++p) EXPECT_EQ(next[static_cast<usize>(p)], per_producer) << "producer " << p;
}

TEST(ChannelStress, UnboundedProducersInOrder) {
  constexpr int producers = 8;
  const int per_producer = scaled(20000);
  auto [sender, receiver] = channel<Message>();
  ::std::vector<::std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([p, per_producer, tx = sender.clone()] {
      for (int i = 0; i < per_producer; ++i) ASSERT_TRUE(tx.send(Message{p, i}).is_ok());
    });
  { auto gone = ::std::move(sender); }
  drain_in_order(receiver, producers, per_producer);
  for (auto& t : threads) t.join();
}

// Regression: a rendezvous sender whose message was taken used to clear a
// single "offerer sleeps" flag when it woke, after the next sender had
// already offered and set it, so that sender was never woken and the
// channel hung. Eight senders reach that interleaving within a few
// thousand messages.
TEST(ChannelStress, BoundedAndRendezvousProducersInOrder) {
  struct Flavour {
    usize bound;
    int per_producer;
  };
  for (const Flavour flavour : {Flavour{1, scaled(5000)}, Flavour{16, scaled(10000)}, Flavour{0, scaled(2000)}}) {
    SCOPED_TRACE(::testing::Message() << "bound " << flavour.bound);
    constexpr int producers = 8;
    auto [sender, receiver] = sync_channel<Message>(flavour.bound);
    ::std::vector<::std::thread> threads;
    for (int p = 0; p < producers; ++p)
      threads.emplace_back([p, n = flavour.per_producer, tx = sender.clone()] {
        for (int i = 0; i < n; ++i) {
          // Mix the waiting and the non-waiting send.
          if (i % 4 == 0) {
            auto attempt = tx.try_send(Message{p, i});
            if (attempt.is_ok()) continue;
            ASSERT_TRUE(attempt.error().is_full());
          }
          ASSERT_TRUE(tx.send(Message{p, i}).is_ok());
        }
      });
    { auto gone = ::std::move(sender); }
    drain_in_order(receiver, producers, flavour.per_producer);
    for (auto& t : threads) t.join();
  }
}

// Timed receives racing sends: a message that lands as a wait times out is
// still received once, never lost or doubled.
TEST(ChannelStress, TimedReceivesLoseNothing) {
  constexpr int producers = 4;
  const int per_producer = scaled(5000);
  auto [sender, receiver] = channel<Message>();
  ::std::vector<::std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([p, per_producer, tx = sender.clone()] {
      for (int i = 0; i < per_producer; ++i) {
        ASSERT_TRUE(tx.send(Message{p, i}).is_ok());
        if (i % 64 == 0) ::std::this_thread::yield();
      }
    });
  { auto gone = ::std::move(sender); }
  ::std::vector<int> next(producers, 0);
  int timeouts = 0;
  while (true) {
    auto received = receiver.recv_timeout(core::time::Duration::from_micros(20));
    if (received.is_err()) {
      if (received.error() == vesk::std::sync::mpsc::RecvTimeoutError::Disconnected) break;
      ++timeouts;
      continue;
    }
    ASSERT_EQ(received->sequence, next[static_cast<usize>(received->producer)]);
    ++next[static_cast<usize>(received->producer)];
  }
  for (int p = 0; p < producers; ++p) EXPECT_EQ(next[static_cast<usize>(p)], per_producer);
  for (auto& t : threads) t.join();
  (void)timeouts;
}

// A message that counts its live copies.
struct Counted {
  static inline ::std::atomic<int> live{0};
  int value;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  ~Counted() { --live; }
};

// The receiver goes while producers are blocked on a full channel: each
// message is received, handed back by its send, or destroyed with the
// queue, exactly one of the three.
TEST(ChannelStress, ReceiverDroppedMidStream) {
  for (usize bound : {usize{0}, usize{2}}) {
    SCOPED_TRACE(::testing::Message() << "bound " << bound);
    Counted::live = 0;
    constexpr int producers = 6, per_producer = 200;
    ::std::atomic<int> accepted{0}, refused{0};
    int received = 0;
    {
      auto [sender, receiver] = sync_channel<Counted>(bound);
      ::std::vector<::std::thread> threads;
      for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, tx = sender.clone()] {
          for (int i = 0; i < per_producer; ++i) {
            auto sent = tx.send(Counted(i));
            if (sent.is_ok()) {
              ++accepted;
            } else {
              EXPECT_EQ(sent.error().value.value, i);
              ++refused;
            }
          }
        });
      { auto gone = ::std::move(sender); }
      for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(receiver.recv().is_ok());
        ++received;
      }
      { auto gone = ::std::move(receiver); }
      for (auto& t : threads) t.join();
    }
    EXPECT_EQ(Counted::live.load(), 0);
    EXPECT_EQ(accepted.load() + refused.load(), producers * per_producer);
    EXPECT_GE(accepted.load(), received);
    // A rendezvous buffers nothing: what was accepted was received.
    if (bound == 0) {
      EXPECT_EQ(accepted.load(), received);
    }
  }
}

// Senders come and go while the receiver drains: it sees the
// disconnection only after the last sender, with every message in.
TEST(ChannelStress, SendersDroppedConcurrently) {
  for (int round = 0; round < scaled(200); ++round) {
    auto [sender, receiver] = channel<int>();
    ::std::vector<::std::thread> threads;
    for (int p = 0; p < 4; ++p)
      threads.emplace_back([tx = sender.clone()]() mutable {
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(tx.send(i).is_ok());
        auto gone = ::std::move(tx);
      });
    { auto gone = ::std::move(sender); }
    int count = 0;
    while (receiver.recv().is_ok()) ++count;
    ASSERT_EQ(count, 40);
    for (auto& t : threads) t.join();
  }
}

// Plain (non-atomic) slots written before one wait and read after it: the
// barrier must order them, which ThreadSanitizer checks, and every thread
// must see every slot of the cycle. The second wait keeps the next cycle's
// writes after this cycle's reads.
TEST(BarrierStress, ReusedOverManyCycles) {
  constexpr usize threads_count = 8;
  const int cycles = scaled(2000);
  Barrier barrier(threads_count);
  ::std::vector<int> slots(threads_count, -1);
  ::std::atomic<int> leaders{0};
  ::std::vector<::std::thread> threads;
  for (usize t = 0; t < threads_count; ++t)
    threads.emplace_back([&, t] {
      for (int cycle = 0; cycle < cycles; ++cycle) {
        slots[t] = cycle;
        if (barrier.wait().is_leader()) ++leaders;
        // EXPECT, not ASSERT: a thread that left early would hang the others.
        for (usize other = 0; other < threads_count; ++other) EXPECT_EQ(slots[other], cycle);
        if (barrier.wait().is_leader()) ++leaders;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(leaders.load(), 2 * cycles);
}

} // namespace

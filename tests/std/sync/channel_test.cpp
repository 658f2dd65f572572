// The channels: the three flavours' sends and receives, disconnection from
// either side, timeouts, the errors' text forms, and the thread context.

#include "core/src/fmt/format_args.h"
#include "std/src/sync/mpsc/channel.h"
#include "std/src/sync/mpsc/context.h"
#include "std/src/thread/current.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using core::time::Duration;
using vesk::std::sync::mpsc::channel;
using vesk::std::sync::mpsc::Context;
using vesk::std::sync::mpsc::RecvError;
using vesk::std::sync::mpsc::RecvTimeoutError;
using vesk::std::sync::mpsc::SendError;
using vesk::std::sync::mpsc::sync_channel;
using vesk::std::sync::mpsc::TryRecvError;
using vesk::std::sync::mpsc::TrySendError;
using vesk::std::sync::mpsc::ZeroToken;
using vesk::testing::format;

// A message that counts its live copies: a channel must destroy every
// message it holds exactly once, and hand back, not lose, one it refuses.
struct Tracked {
  static inline ::std::atomic<int> live{0};
  int value;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(Tracked&& other) noexcept : value(other.value) {
    other.value = -1;
    ++live;
  }
  Tracked(const Tracked&) = delete;
  ~Tracked() { --live; }
};

TEST(ChannelErrors, TextForms) {
  EXPECT_EQ(format(format_args<"{}">(RecvError{})), "receiving on a closed channel");
  EXPECT_EQ(format(format_args<"{:?}">(RecvError{})), "RecvError");
  struct Row {
    ::std::string display, debug, expected_display, expected_debug;
  };
  const Row rows[] = {
      {format(format_args<"{}">(TryRecvError::Empty)), format(format_args<"{:?}">(TryRecvError::Empty)),
       "receiving on an empty channel", "Empty"},
      {format(format_args<"{}">(TryRecvError::Disconnected)), format(format_args<"{:?}">(TryRecvError::Disconnected)),
       "receiving on a closed channel", "Disconnected"},
      {format(format_args<"{}">(RecvTimeoutError::Timeout)), format(format_args<"{:?}">(RecvTimeoutError::Timeout)),
       "timed out waiting on channel", "Timeout"},
      {format(format_args<"{}">(RecvTimeoutError::Disconnected)),
       format(format_args<"{:?}">(RecvTimeoutError::Disconnected)), "channel is empty and sending half is closed",
       "Disconnected"},
      {format(format_args<"{}">(SendError<int>{7})), format(format_args<"{:?}">(SendError<int>{7})),
       "sending on a closed channel", "SendError { .. }"},
      {format(format_args<"{}">(TrySendError<int>::full(7))), format(format_args<"{:?}">(TrySendError<int>::full(7))),
       "sending on a full channel", "Full(..)"},
      {format(format_args<"{}">(TrySendError<int>::disconnected(7))),
       format(format_args<"{:?}">(TrySendError<int>::disconnected(7))), "sending on a closed channel",
       "Disconnected(..)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.display, row.expected_display);
    EXPECT_EQ(row.debug, row.expected_debug);
  }
  // The numbering of the variants is part of the contract.
  EXPECT_EQ(static_cast<int>(TryRecvError::Empty), 0);
  EXPECT_EQ(static_cast<int>(TryRecvError::Disconnected), 1);
  EXPECT_EQ(static_cast<int>(RecvTimeoutError::Timeout), 0);
  EXPECT_EQ(static_cast<int>(RecvTimeoutError::Disconnected), 1);
  // Display pads like any text.
  EXPECT_EQ(format(format_args<"[{:>32}]">(RecvError{})), "[   receiving on a closed channel]");
}

Result<int, TryRecvError> forward_recv_error(Result<int, RecvError> received) {
  const int value = VESK_TRY(::std::move(received));
  return Ok(value);
}

TEST(ChannelErrors, RecvErrorBecomesDisconnected) {
  auto forwarded = forward_recv_error(Err(RecvError{}));
  ASSERT_TRUE(forwarded.is_err());
  EXPECT_EQ(forwarded.error(), TryRecvError::Disconnected);
}

TEST(ZeroToken, DebugIsTheUnsignedInteger) {
  const ZeroToken token{4096};
  EXPECT_EQ(format(format_args<"{:?}">(token)), "4096");
  EXPECT_EQ(format(format_args<"{:x?}">(token)), "1000");
  EXPECT_EQ(format(format_args<"{:#X?}">(token)), "0x1000");
  EXPECT_EQ(format(format_args<"{:>6?}">(token)), "  4096");
  EXPECT_EQ(format(format_args<"{:?}">(ZeroToken{~usize{0}})), "18446744073709551615");
}

TEST(Channel, HandlesPrintWithoutTheirContents) {
  auto [sender, receiver] = channel<int>();
  auto bounded = sync_channel<int>(1);
  EXPECT_EQ(format(format_args<"{:?}">(sender)), "Sender { .. }");
  EXPECT_EQ(format(format_args<"{:?}">(receiver)), "Receiver { .. }");
  EXPECT_EQ(format(format_args<"{:?}">(bounded.sender)), "SyncSender { .. }");
}

TEST(Channel, UnboundedKeepsOrderAndGrows) {
  auto [sender, receiver] = channel<int>();
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
  // Enough to wrap the ring and grow it several times, with receives in
  // between so that the ring's head is not at slot 0 when it grows.
  int next_expected = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(sender.send(i).is_ok());
    if (i % 3 == 0) {
      ASSERT_EQ(receiver.recv().value(), next_expected++);
    }
  }
  while (next_expected < 1000) ASSERT_EQ(receiver.try_recv().value(), next_expected++);
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
}

// Dropping the last sender disconnects, but only after what is queued.
TEST(Channel, LastSenderDisconnectsAfterTheQueueDrains) {
  auto [sender, receiver] = channel<int>();
  auto clone = sender.clone();
  ASSERT_TRUE(sender.send(1).is_ok());
  { auto gone = ::std::move(sender); }
  ASSERT_TRUE(clone.send(2).is_ok());
  EXPECT_EQ(receiver.try_recv().value(), 1);
  { auto gone = ::std::move(clone); }
  EXPECT_EQ(receiver.recv().value(), 2);
  EXPECT_TRUE(receiver.recv().is_err());
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Disconnected);
  EXPECT_EQ(receiver.recv_timeout(Duration::from_secs(10)).error(), RecvTimeoutError::Disconnected);
}

TEST(Channel, DroppedReceiverRefusesAndDestroysMessages) {
  Tracked::live = 0;
  {
    auto [sender, receiver] = channel<Tracked>();
    ASSERT_TRUE(sender.send(Tracked(1)).is_ok());
    ASSERT_TRUE(sender.send(Tracked(2)).is_ok());
    EXPECT_EQ(Tracked::live.load(), 2);
    { auto gone = ::std::move(receiver); }
    // Queued messages go with the receiver, not with the last handle.
    EXPECT_EQ(Tracked::live.load(), 0);
    auto refused = sender.send(Tracked(3));
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().value.value, 3);
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(Channel, LastHandleFreesTheQueuedMessages) {
  Tracked::live = 0;
  {
    auto [sender, receiver] = channel<Tracked>();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(sender.send(Tracked(i)).is_ok());
    EXPECT_EQ(receiver.recv().value().value, 0);
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(Channel, RecvWaitsForAnotherThread) {
  auto [sender, receiver] = channel<::std::string>();
  ::std::thread producer([tx = sender.clone()] { ASSERT_TRUE(tx.send("hello").is_ok()); });
  EXPECT_EQ(receiver.recv().value(), "hello");
  producer.join();
}

TEST(Channel, RecvTimeout) {
  auto [sender, receiver] = channel<int>();
  EXPECT_EQ(receiver.recv_timeout(Duration::from_millis(5)).error(), RecvTimeoutError::Timeout);
  EXPECT_EQ(receiver.recv_timeout(Duration::ZERO).error(), RecvTimeoutError::Timeout);
  EXPECT_EQ(receiver.recv_deadline(vesk::std::time::Instant::now()).error(), RecvTimeoutError::Timeout);
  // A queued message is taken even with no time left.
  ASSERT_TRUE(sender.send(5).is_ok());
  EXPECT_EQ(receiver.recv_timeout(Duration::ZERO).value(), 5);
  // A timeout beyond the clock's range waits without one.
  ::std::thread producer([tx = sender.clone()] { ASSERT_TRUE(tx.send(6).is_ok()); });
  EXPECT_EQ(receiver.recv_timeout(Duration::MAX).value(), 6);
  producer.join();
  // The last sender going away ends a timed wait as a disconnection.
  ::std::thread dropper([tx = ::std::move(sender)]() mutable { auto gone = ::std::move(tx); });
  EXPECT_EQ(receiver.recv_timeout(Duration::from_secs(30)).error(), RecvTimeoutError::Disconnected);
  dropper.join();
}

TEST(Channel, IterationEndsAtDisconnection) {
  auto [sender, receiver] = channel<int>();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sender.send(i).is_ok());
  ::std::vector<int> seen;
  for (int message : receiver.try_iter()) seen.push_back(message);
  EXPECT_EQ(seen, (::std::vector<int>{0, 1, 2}));
  ::std::thread producer([tx = ::std::move(sender)] {
    for (int i = 3; i < 6; ++i) ASSERT_TRUE(tx.send(i).is_ok());
  });
  for (int message : receiver.iter()) seen.push_back(message);
  producer.join();
  EXPECT_EQ(seen, (::std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(SyncChannel, BoundedRefusesWhenFull) {
  auto [sender, receiver] = sync_channel<int>(2);
  ASSERT_TRUE(sender.try_send(1).is_ok());
  ASSERT_TRUE(sender.send(2).is_ok());
  auto full = sender.try_send(3);
  ASSERT_TRUE(full.is_err());
  EXPECT_TRUE(full.error().is_full());
  EXPECT_EQ(full.error().value(), 3);
  EXPECT_EQ(receiver.recv().value(), 1);
  ASSERT_TRUE(sender.try_send(3).is_ok());
  EXPECT_EQ(receiver.recv().value(), 2);
  EXPECT_EQ(receiver.recv().value(), 3);
}

// The bound is a limit, not a size to allocate up front: the largest one
// must not ask the allocator for it.
TEST(SyncChannel, AHugeBoundAllocatesAsItGoes) {
  auto [sender, receiver] = sync_channel<u64>(~usize{0});
  for (u64 i = 0; i < 100; ++i) ASSERT_TRUE(sender.try_send(i).is_ok());
  for (u64 i = 0; i < 100; ++i) ASSERT_EQ(receiver.recv().value(), i);
}

// A send that waits for room resumes when the receiver takes a message.
TEST(SyncChannel, BlockedSendResumesAfterARecv) {
  auto [sender, receiver] = sync_channel<int>(1);
  ASSERT_TRUE(sender.send(0).is_ok());
  ::std::thread producer([tx = sender.clone()] {
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(tx.send(i).is_ok());
  });
  for (int i = 0; i <= 100; ++i) ASSERT_EQ(receiver.recv().value(), i);
  producer.join();
}

// The receiver going away wakes a sender waiting for room, which gets its
// message back.
TEST(SyncChannel, DroppedReceiverWakesAWaitingSender) {
  Tracked::live = 0;
  {
    auto [sender, receiver] = sync_channel<Tracked>(1);
    ASSERT_TRUE(sender.send(Tracked(0)).is_ok());
    ::std::atomic<int> returned{0};
    ::std::thread producer([&, tx = sender.clone()] {
      auto refused = tx.send(Tracked(1));
      ASSERT_TRUE(refused.is_err());
      returned = refused.error().value.value;
    });
    { auto gone = ::std::move(receiver); }
    producer.join();
    EXPECT_EQ(returned.load(), 1);
    EXPECT_TRUE(sender.try_send(Tracked(2)).error().is_disconnected());
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(Rendezvous, NothingIsBuffered) {
  auto [sender, receiver] = sync_channel<int>(0);
  auto refused = sender.try_send(1);
  ASSERT_TRUE(refused.is_err());
  EXPECT_TRUE(refused.error().is_full());
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
  EXPECT_EQ(receiver.recv_timeout(Duration::from_millis(2)).error(), RecvTimeoutError::Timeout);
}

// `send` returns only once the receiver has the message: after the join,
// every message must already have been received.
TEST(Rendezvous, SendWaitsForTheReceiver) {
  auto [sender, receiver] = sync_channel<int>(0);
  ::std::atomic<int> sent{0};
  ::std::thread producer([&, tx = sender.clone()] {
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(tx.send(i).is_ok());
      sent = i + 1;
    }
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(receiver.recv().value(), i);
    // The sender may return from send i only after this receive; it can
    // never be two ahead.
    EXPECT_LE(sent.load(), i + 1);
  }
  producer.join();
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
}

// try_send succeeds exactly when a receiver already waits.
TEST(Rendezvous, TrySendReachesAWaitingReceiver) {
  auto [sender, receiver] = sync_channel<int>(0);
  ::std::atomic<int> got{-1};
  ::std::thread consumer([&, rx = ::std::move(receiver)] { got = rx.recv().value(); });
  while (true) {
    auto attempt = sender.try_send(9);
    if (attempt.is_ok()) break;
    ASSERT_TRUE(attempt.error().is_full());
    ::std::this_thread::yield();
  }
  consumer.join();
  EXPECT_EQ(got.load(), 9);
}

// Whether the receiver goes before or while the sender waits, the message
// comes back to the sender.
TEST(Rendezvous, DroppedReceiverHandsTheMessageBack) {
  Tracked::live = 0;
  {
    auto [sender, receiver] = sync_channel<Tracked>(0);
    ::std::atomic<int> returned{0};
    ::std::thread producer([&, tx = ::std::move(sender)] {
      auto refused = tx.send(Tracked(4));
      ASSERT_TRUE(refused.is_err());
      returned = refused.error().value.value;
    });
    ::std::this_thread::yield();
    { auto gone = ::std::move(receiver); }
    producer.join();
    EXPECT_EQ(returned.load(), 4);
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(Rendezvous, LastSenderDisconnectsAWaitingReceiver) {
  auto [sender, receiver] = sync_channel<int>(0);
  ::std::thread dropper([tx = ::std::move(sender)]() mutable { auto gone = ::std::move(tx); });
  EXPECT_TRUE(receiver.recv().is_err());
  dropper.join();
}

// Regression: of two sleepers, one took the only notification and woke;
// the count of notifications on their way was only lowered to the one
// sleeper left, so it still promised that sleeper a wake-up that nobody
// would send, and the next send skipped the notification: a hang.
TEST(Sleepers, AWakeUpIsPromisedOnlyWhileOneTravels) {
  using vesk::std::sync::mpsc::detail::Sleepers;
  Sleepers sleepers;
  EXPECT_FALSE(sleepers.take_one());
  sleepers.enter();
  sleepers.enter();
  EXPECT_TRUE(sleepers.take_one());
  sleepers.leave(); // the notified one
  EXPECT_TRUE(sleepers.take_one()) << "the other sleeper must still be notified";
  EXPECT_FALSE(sleepers.take_one());
  sleepers.leave();
  EXPECT_FALSE(sleepers.any());
  // A spurious wake-up may lower the count below the notifications still
  // travelling; that costs an extra notification, never a missing one.
  sleepers.enter();
  sleepers.enter();
  EXPECT_TRUE(sleepers.take_one());
  sleepers.leave(); // woke on its own
  sleepers.leave(); // the notified one
  sleepers.enter();
  EXPECT_TRUE(sleepers.take_one());
  EXPECT_TRUE(sleepers.take_all());
  sleepers.leave();
  EXPECT_FALSE(sleepers.take_all());
}

TEST(Context, RecordsTheThread) {
  const Context context = Context::make();
  EXPECT_EQ(context.thread().id(), vesk::std::thread::current_id());
  EXPECT_EQ(context.thread_key(), Context::current_thread_key());
  EXPECT_EQ(context.selected(), 0u);
  EXPECT_EQ(context.handoff(), nullptr);
  usize other_key = 0;
  vesk::std::thread::ThreadId other_id = vesk::std::thread::current_id();
  ::std::thread other([&] {
    const Context theirs = Context::make();
    other_key = theirs.thread_key();
    other_id = theirs.thread().id();
  });
  other.join();
  EXPECT_NE(other_key, context.thread_key());
  EXPECT_NE(other_id, context.thread().id());
}

TEST(Context, SelectionIsClaimedOnce) {
  const Context context = Context::make();
  const Context shared = context.clone();
  EXPECT_TRUE(shared.try_select(3));
  EXPECT_FALSE(context.try_select(4));
  EXPECT_EQ(context.selected(), 3u);
  int packet = 0;
  shared.store_handoff(&packet);
  EXPECT_EQ(context.handoff(), &packet);
  context.reset();
  EXPECT_EQ(shared.selected(), 0u);
  EXPECT_EQ(shared.handoff(), nullptr);
}

// The cached context is reused only when nobody else holds it: resetting
// one that an operation still holds would erase that operation's claim.
TEST(Context, CachedIsFreshWhileStillHeld) {
  {
    const Context first = Context::cached();
    EXPECT_TRUE(first.try_select(1));
  }
  const Context reused = Context::cached();
  EXPECT_EQ(reused.selected(), 0u);
  EXPECT_TRUE(reused.try_select(2));
  const Context while_held = Context::cached();
  EXPECT_EQ(while_held.selected(), 0u);
  EXPECT_EQ(reused.selected(), 2u);
  EXPECT_EQ(while_held.thread_key(), Context::current_thread_key());
}

} // namespace

// The reader-writer locks: writer preference, poisoning by writers only,
// and readers that must never see a half-written pair.

#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sync/nonpoison/rwlock.h"
#include "std/src/sync/poison/rwlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::panic::catch_unwind;

constexpr Location HERE{"test.vsk", 1, 1};

// The state word's layout: the all-ones count is the write lock, so one
// reader fewer is the most that may hold it, and either waiting bit makes
// the word unlockable for a new reader.
namespace layout = vesk::std::sys::sync::rwlock;
static_assert(layout::WRITE_LOCKED == 0x3FFFFFFF && layout::MAX_READERS == 0x3FFFFFFE);
static_assert(layout::READERS_WAITING == 0x40000000 && layout::WRITERS_WAITING == 0x80000000);
static_assert(layout::is_read_lockable(0) && layout::is_read_lockable(0x3FFFFFFD));
static_assert(!layout::is_read_lockable(0x3FFFFFFE) && !layout::is_read_lockable(layout::WRITE_LOCKED));
static_assert(!layout::is_read_lockable(1 | layout::READERS_WAITING) &&
              !layout::is_read_lockable(1 | layout::WRITERS_WAITING));
static_assert(layout::is_read_lockable_after_wakeup(1 | layout::WRITERS_WAITING));
static_assert(!layout::is_read_lockable_after_wakeup(0 | layout::WRITERS_WAITING));
static_assert(!layout::is_read_lockable_after_wakeup(1 | layout::READERS_WAITING | layout::WRITERS_WAITING));
static_assert(!layout::is_read_lockable_after_wakeup(layout::WRITE_LOCKED));
static_assert(layout::has_reached_max_readers(0x3FFFFFFE | layout::WRITERS_WAITING));

TEST(RawRwLock, ModesExcludeEachOther) {
  vesk::std::sys::sync::RwLock lock;
  ASSERT_TRUE(lock.try_read());
  ASSERT_TRUE(lock.try_read());
  EXPECT_FALSE(lock.try_write());
  lock.read_unlock();
  EXPECT_FALSE(lock.try_write());
  lock.read_unlock();
  ASSERT_TRUE(lock.try_write());
  EXPECT_FALSE(lock.try_read());
  EXPECT_FALSE(lock.try_write());
  lock.write_unlock();
  EXPECT_TRUE(lock.try_read());
  lock.read_unlock();
}

// With a writer queued on a read-held lock, a new reader does not slip in
// ahead of it: it waits until the writer has had its turn.
TEST(RawRwLock, AQueuedWriterGoesBeforeANewReader) {
  vesk::std::sys::sync::RwLock lock;
  lock.read();
  ::std::atomic<int> order{0};
  ::std::atomic<int> writer_turn{0};
  ::std::atomic<int> reader_turn{0};
  ::std::thread writer([&] {
    lock.write();
    writer_turn = ++order;
    lock.write_unlock();
  });
  // The writer is queued once a non-blocking read fails on a lock that is
  // only read-held.
  while (true) {
    if (!lock.try_read()) break;
    lock.read_unlock();
    ::std::this_thread::yield();
  }
  ::std::thread reader([&] {
    lock.read();
    reader_turn = ++order;
    lock.read_unlock();
  });
  ::std::this_thread::sleep_for(::std::chrono::milliseconds(20));
  EXPECT_EQ(reader_turn.load(), 0);
  lock.read_unlock();
  writer.join();
  reader.join();
  EXPECT_EQ(writer_turn.load(), 1);
  EXPECT_EQ(reader_turn.load(), 2);
}

TEST(PoisonRwLock, WritersPoisonReadersDoNot) {
  vesk::std::sync::poison::RwLock<int> lock(4);
  (void)catch_unwind([&] {
    auto reader = lock.read().unwrap();
    core::panicking::panic("reading", HERE);
  });
  EXPECT_FALSE(lock.is_poisoned());
  (void)catch_unwind([&] {
    auto writer = lock.write().unwrap();
    *writer = 5;
    core::panicking::panic("writing", HERE);
  });
  EXPECT_TRUE(lock.is_poisoned());
  auto read = lock.read();
  ASSERT_TRUE(read.is_err());
  EXPECT_EQ(*read.error().get_ref(), 5);
  auto busy = lock.try_write();
  ASSERT_TRUE(busy.is_err());
  EXPECT_TRUE(busy.error().is_would_block());
  { auto gone = read.release_error().into_inner(); }
  auto write = lock.try_write();
  ASSERT_TRUE(write.is_err());
  EXPECT_TRUE(write.error().is_poisoned());
}

TEST(NonpoisonRwLock, TryFormsFailWithWouldBlock) {
  vesk::std::sync::nonpoison::RwLock<int> lock(1);
  {
    auto reader = lock.read();
    auto second = lock.try_read();
    ASSERT_TRUE(second.is_ok());
    EXPECT_EQ(*second.value(), 1);
    EXPECT_TRUE(lock.try_write().is_err());
  }
  *lock.write() = 2;
  auto writer = lock.write();
  EXPECT_TRUE(lock.try_read().is_err());
  EXPECT_EQ(*writer, 2);
}

// Writers keep both halves equal and readers check them; a reader that
// overlaps a writer sees them differ.
template <class L, class Read, class Write> void torn_pair_check(L& lock, Read read, Write write) {
  constexpr int kWriters = 4;
  constexpr int kReaders = 12;
  constexpr int kRounds = 3000;
  ::std::atomic<int> torn{0};
  ::std::vector<::std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        auto guard = write(lock);
        guard->first += 1;
        guard->second = guard->first;
      }
    });
  }
  for (int t = 0; t < kReaders; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        auto guard = read(lock);
        if (guard->first != guard->second) ++torn;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(read(lock)->first, u64{kWriters} * kRounds);
}

TEST(RwLockStress, ReadersNeverSeeAHalfWrittenPair) {
  vesk::std::sync::poison::RwLock<::std::pair<u64, u64>> poisoning;
  torn_pair_check(
      poisoning, [](auto& l) { return l.read().unwrap(); }, [](auto& l) { return l.write().unwrap(); });
  vesk::std::sync::nonpoison::RwLock<::std::pair<u64, u64>> plain;
  torn_pair_check(
      plain, [](auto& l) { return l.read(); }, [](auto& l) { return l.write(); });
}

} // namespace

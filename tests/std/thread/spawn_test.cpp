// Spawning and joining threads, their names and stacks, scoped threads,
// spawn hooks and parking.

#include "alloc/src/boxed/any_box_debug.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/thread/builder.h"
#include "std/src/thread/current.h"
#include "std/src/thread/local.h"
#include "std/src/thread/park.h"
#include "std/src/thread/scope.h"
#include "std/src/thread/sleep.h"
#include "std/src/thread/spawn_hook.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>

namespace {

using vesk::Str;
using vesk::u64;
using vesk::usize;
using vesk::alloc::string::String;
using vesk::std::thread::Builder;
using vesk::std::thread::Payload;
using vesk::std::thread::Scope;
using vesk::std::thread::Thread;
using vesk::testing::format;
namespace thread = vesk::std::thread;

::std::string text(Str s) { return ::std::string(s.char_data(), s.len()); }

::std::string payload_text(Payload& payload) {
  // A text payload may be held as either type, so both are tried. Other payloads give a marker
  // that makes the caller's comparison fail readably.
  if (const Str* message = payload.downcast_ref<Str>()) return text(*message);
  if (const String* message = payload.downcast_ref<String>()) return text(message->as_str());
  return "<not text>";
}

// Counts live instances, so a test sees that a thread's captures and
// results are destroyed exactly once.
::std::atomic<int> LIVE{0};
// A moved-from instance still counts until its destructor runs. Moving one therefore raises LIVE
// by one, and destroying the source brings it back.
struct Counted {
  int value;
  explicit Counted(int v) : value(v) { LIVE.fetch_add(1); }
  Counted(Counted&& other) noexcept : value(other.value) { LIVE.fetch_add(1); }
  // Without copies, a lambda that captures a Counted is move-only, so these tests also require
  // spawn to accept a function that can only be moved.
  Counted(const Counted&) = delete;
  ~Counted() { LIVE.fetch_sub(1); }
};

// --- spawn and join ------------------------------------------------------

TEST(Spawn, JoinReturnsTheResultAndDestroysCapturesAndResultsOnce) {
  // LIVE is shared by several tests, so each one that counts resets it first.
  LIVE = 0;
  {
    // Stays alive, moved from, until the block ends. It is one of the two instances expected after
    // the join; the other is the value inside counted_result.
    Counted captured(20);
    auto counted = thread::spawn([c = ::std::move(captured)] { return Counted(c.value + 1); });
    auto string = thread::spawn([] { return String::from("from a thread"); });
    // Written by the thread through a reference and read here without an atomic. That is sound
    // because the join comes before the read.
    int side_effect = 0;
    auto nothing = thread::spawn([&side_effect] { side_effect = 7; });

    auto counted_result = ::std::move(counted).join();
    ASSERT_TRUE(counted_result.is_ok());
    EXPECT_EQ(counted_result->value, 21);
    EXPECT_EQ(LIVE.load(), 2) << "the thread's capture or a copy of the result outlived the join";
    auto string_result = ::std::move(string).join();
    ASSERT_TRUE(string_result.is_ok());
    EXPECT_EQ(text(string_result->as_str()), "from a thread");
    EXPECT_TRUE(::std::move(nothing).join().is_ok());
    EXPECT_EQ(side_effect, 7);
  }
  EXPECT_EQ(LIVE.load(), 0);
}

TEST(Spawn, PanicGivesThePayloadAndTheReportNamesTheThread) {
  struct Case {
    const char* name; // null: unnamed
    // Starts at the line break before the report's thread line and stops at the parenthesis, since
    // what follows it is not fixed by the test.
    const char* expected_line;
  };
  const Case cases[] = {
      {"worker", "\nthread 'worker' ("},
      {nullptr, "\nthread '<unnamed>' ("},
  };
  for (const Case& c : cases) {
    LIVE = 0;
    Builder builder;
    // A null name leaves the builder untouched, so the thread is unnamed; an empty string would be
    // a name.
    if (c.name != nullptr)
      builder = ::std::move(builder).name(String::from(Str::from_utf8_unchecked(c.name, strlen(c.name))));
    // Set up before the spawn, because the report is written by the other thread and may come at
    // once. It is taken after the join, when the thread has finished writing.
    vesk::testing::detail::CapturedStderr captured;
    auto handle = ::std::move(builder).spawn(
        [held = Counted(1)]() -> int { vesk::std::panicking::begin_panic("boom in a thread"); });
    ASSERT_TRUE(handle.is_ok());
    auto result = handle.release_value().join();
    const ::std::string report = captured.take();
    ASSERT_TRUE(result.is_err()) << c.expected_line;
    Payload payload = result.release_error();
    EXPECT_EQ(payload_text(payload), "boom in a thread");
    EXPECT_EQ(format(vesk::format_args<"{:?}">(payload)), "Any { .. }");
    EXPECT_NE(report.find(c.expected_line), ::std::string::npos) << report;
    EXPECT_NE(report.find("boom in a thread"), ::std::string::npos) << report;
    // The panic unwinds out of the thread's function, and the capture must be gone by the time
    // join hands over the payload.
    EXPECT_EQ(LIVE.load(), 0) << "the panicking thread's capture was not destroyed";
  }
}

TEST(Spawn, ThreadRunsUnderItsOwnHandleWithItsKernelId) {
  struct Seen {
    // os_id comes from the thread's handle and tid from asking the system directly, so comparing
    // them checks what the handle recorded.
    u64 id, os_id, tid;
    ::std::string name;
  };
  auto handle = Builder().name(String::from("self")).spawn([] {
    const Thread me = thread::current();
    // A missing id becomes 0, which no running thread has as its kernel id, so the comparison with
    // tid then fails.
    return Seen{me.id().as_u64(), me.os_id().is_some() ? *me.os_id() : 0, vesk::std::sys::thread::gettid(),
                me.name().is_some() ? text(*me.name()) : "<none>"};
  });
  ASSERT_TRUE(handle.is_ok());
  auto h = handle.release_value();
  // Read before the join, which consumes the handle.
  const u64 spawned_id = h.thread().id().as_u64();
  const Seen seen = ::std::move(h).join().release_value();
  EXPECT_EQ(seen.id, spawned_id) << "the thread's current() is not the handle the spawner got";
  EXPECT_EQ(seen.os_id, seen.tid);
  EXPECT_EQ(seen.name, "self");
}

::std::string os_name_of_thread() {
  // Linux thread names take up to 16 bytes with the terminator, and the call needs room for that
  // many.
  char buffer[32] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

TEST(Spawn, OsNameIsTheFirstFifteenBytesOfTheName) {
  // On Linux a new thread starts with its creator's name. An unnamed thread is therefore expected
  // to show this thread's name, whatever the test runner set.
  const ::std::string inherited = os_name_of_thread();
  struct Case {
    const char* name; // null: unnamed
    ::std::string expected;
  };
  // The system's limit leaves 15 bytes for the name, so the 20 letters a to t end at o. In the
  // fourth case byte 15 is the first half of a two-byte character and stays alone, so the names
  // are compared as raw bytes. An empty name is really set, unlike a null one.
  const Case cases[] = {
      {"abcdefghijklmnopqrst", "abcdefghijklmno"},
      {"", ""},
      {"short", "short"},
      // 14 ASCII bytes then a two-byte character: the cut is by bytes.
      {"abcdefghijklmn\xc3\xa9", "abcdefghijklmn\xc3"},
      {nullptr, inherited},
  };
  for (const Case& c : cases) {
    Builder builder;
    if (c.name != nullptr)
      builder = ::std::move(builder).name(String::from(Str::from_utf8_unchecked(c.name, strlen(c.name))));
    auto handle = ::std::move(builder).spawn([] { return os_name_of_thread(); });
    ASSERT_TRUE(handle.is_ok());
    EXPECT_EQ(handle.release_value().join().release_value(), c.expected) << (c.name ? c.name : "<unnamed>");
  }
}

TEST(Spawn, NameWithNulPanicsAtTheSpawn) {
  // The length 3 is given by hand, since strlen would stop at the zero byte and pass just "a". The
  // pattern also requires the panic to be reported at this file, the place of the spawn call, and
  // not inside the library.
  VESK_EXPECT_PANIC(Builder().name(String::from(Str::from_utf8_unchecked("a\0b", 3))).spawn([] {}),
                    "spawn_test.cpp:[0-9]+:[0-9]+:\nthread name may not contain interior null bytes");
}

usize stack_size_of_thread() {
  pthread_attr_t attr;
  // Fills attr with the values of the running thread, not the defaults. It may allocate, so attr
  // is destroyed once the size has been read.
  pthread_getattr_np(pthread_self(), &attr);
  size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(Spawn, StackSizeIsRaisedToTheMinimumAndImpossibleSizesAreErrors) {
  // glibc reports the stack without what it aligns away at the top (less
  // than a page), so the sizes are compared in whole pages.
  struct Case {
    usize requested;
    usize at_least;
  };
  // 100001 bytes are 24 whole pages of 4096 and a rest, so at least 98304 must be reported. A
  // request of 1 byte must come out as at least 16384.
  const Case cases[] = {
      {1, 16384},                      // below the minimum
      {100001, 100001 & ~usize{4095}}, // not a whole number of pages
      {4 * 1024 * 1024, 4 * 1024 * 1024},
  };
  for (const Case& c : cases) {
    auto handle = Builder().stack_size(c.requested).spawn([] { return stack_size_of_thread(); });
    ASSERT_TRUE(handle.is_ok()) << c.requested;
    EXPECT_GE(handle.release_value().join().release_value(), c.at_least) << c.requested;
  }
  // Without a size: the default, 2 MiB.
  EXPECT_GE(thread::spawn([] { return stack_size_of_thread(); }).join().release_value(), usize{2 * 1024 * 1024});

  // No stack can be that large: an error, and the thread's function and
  // its captures are released.
  LIVE = 0;
  // The failure comes back as an error value and not as a panic. The function has already been
  // moved into spawn by then, so spawn has to destroy it.
  auto impossible = Builder().stack_size(::std::numeric_limits<usize>::max()).spawn([c = Counted(1)] {});
  ASSERT_TRUE(impossible.is_err());
  // Read without a join, as no thread was started that could still hold the capture.
  EXPECT_EQ(LIVE.load(), 0);
}

TEST(Spawn, ThousandsOfShortLivedThreads) {
  // 2000 threads in total, with at most eight unjoined at a time, so the test stresses creation
  // and teardown without needing many stacks at once.
  constexpr int ROUNDS = 250, WIDTH = 8;
  ::std::atomic<int> ran{0};
  for (int round = 0; round < ROUNDS; ++round) {
    // Option gives the array an empty state until each handle is assigned.
    vesk::Option<thread::JoinHandle<int>> handles[WIDTH];
    for (int i = 0; i < WIDTH; ++i)
      handles[i] = thread::spawn([&ran, i] {
        // Relaxed is enough: the joins put each increment before the final load.
        ran.fetch_add(1, ::std::memory_order_relaxed);
        return i;
      });
    // Comparing with i also shows that each handle returns its own thread's result, whichever
    // thread ends first.
    for (int i = 0; i < WIDTH; ++i) ASSERT_EQ(::std::move(*handles[i]).join().release_value(), i);
  }
  EXPECT_EQ(ran.load(), ROUNDS * WIDTH);
}

TEST(Spawn, DroppedHandleDetachesAndTheThreadStillRuns) {
  ::std::atomic<bool> done{false};
  const Thread me = thread::current();
  {
    // The handle is dropped unjoined at the end of this block. The thread owns its clone of the
    // waiter, so after storing done it touches nothing in this frame, and the test may return
    // while the thread is still ending.
    auto handle = thread::spawn([&done, waiter = me.clone()] {
      done.store(true);
      waiter.unpark();
    });
  }
  while (!done.load()) thread::park();
  // Getting here is the check: had the thread not run, the loop above would park for ever.
  SUCCEED();
}

// --- scoped threads ------------------------------------------------------

TEST(Scope, ThreadsBorrowLocalsAndAllHaveEndedWhenTheScopeReturns) {
  // Plain integers are enough, since each thread writes its own slot and the scope ends before
  // they are read. Thread i adds one i + 1 times.
  int counts[8] = {};
  ::std::atomic<int> finished{0};
  const int total = thread::scope([&](Scope& s) {
    for (int i = 0; i < 8; ++i)
      s.spawn([&, i] {
        for (int k = 0; k <= i; ++k) counts[i] += 1;
        finished.fetch_add(1);
      });
    // Joined by hand inside the scope, while the eight handles above are dropped and left for the
    // scope to wait on. The joined value also becomes the scope's own result.
    auto joined = s.spawn([] { return 100; });
    return ::std::move(joined).join().release_value();
  });
  EXPECT_EQ(finished.load(), 8) << "the scope returned before its threads ended";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(counts[i], i + 1);
  EXPECT_EQ(total, 100);
}

TEST(Scope, UnjoinedPanicMakesTheScopePanicAfterEveryThreadEnded) {
  ::std::atomic<bool> slow_done{false};
  const vesk::testing::Caught caught = vesk::testing::catch_panic([&] {
    thread::scope([&](Scope& s) {
      s.spawn([] { vesk::std::panicking::begin_panic("scoped boom"); });
      s.spawn([&] {
        // The delay lets the panicking thread finish first, so a scope that gave up at the first
        // panic would be caught with slow_done still false.
        thread::sleep_ms(20);
        slow_done.store(true);
      });
    });
  });
  EXPECT_TRUE(caught.panicked);
  // The message is the scope's own; the thread's "scoped boom" is not passed on when nobody joined
  // it.
  EXPECT_EQ(caught.message, "a scoped thread panicked");
  EXPECT_TRUE(slow_done.load()) << "the scope reported before all of its threads were done";
}

TEST(Scope, JoinedPanicIsTheJoinersAndTheScopeReturns) {
  const vesk::testing::Caught caught = vesk::testing::catch_panic([&] {
    // Joining delivers the panic as an error value. It then counts as handled, and the scope
    // returns the function's result normally.
    const bool saw_err = thread::scope([&](Scope& s) {
      auto h = s.spawn([] { vesk::std::panicking::begin_panic("handled"); });
      return ::std::move(h).join().is_err();
    });
    EXPECT_TRUE(saw_err);
  });
  EXPECT_FALSE(caught.panicked) << caught.message;
}

TEST(Scope, PanicOfTheScopesFunctionGoesOnAfterItsThreads) {
  ::std::atomic<bool> thread_done{false};
  const vesk::testing::Caught caught = vesk::testing::catch_panic([&] {
    thread::scope([&](Scope& s) {
      s.spawn([&] {
        thread::sleep_ms(20);
        thread_done.store(true);
      });
      // Leaves the function while the thread is still asleep and borrowing thread_done. The scope
      // has to hold this panic back until the thread has ended, or the thread would write to a
      // dead local.
      vesk::std::panicking::begin_panic("the body's own");
    });
  });
  // The function's own panic is what goes on, not the message about scoped threads.
  EXPECT_EQ(caught.message, "the body's own");
  EXPECT_TRUE(thread_done.load());
}

TEST(Scope, CounterOverflowPanicsAndUndoesItsIncrement) {
  thread::scope([&](Scope& s) {
    // With a 64-bit usize this is 2 to the power 63, one past the largest signed value.
    const usize past_signed_max = (~usize{0} >> 1) + 1;
    // The counter is set directly, as no test could start that many threads. None is really
    // running.
    s.data().num_running_threads.store(past_signed_max);
    VESK_EXPECT_PANIC(s.spawn([] {}), "too many running threads in thread scope");
    // The refused spawn must take back its own increment; otherwise the count would now be one
    // higher.
    EXPECT_EQ(s.data().num_running_threads.load(), past_signed_max);
    // Needed before the function returns: the scope waits for the count to reach zero, and there
    // are no threads to bring it down.
    s.data().num_running_threads.store(0);
  });
}

TEST(Scope, DebugShowsTheCountsAndTheOwner) {
  thread::scope([&](Scope& s) {
    const ::std::string shown = format(vesk::format_args<"{:?}">(s));
    // The owner is the thread that opened the scope. Its text is formatted here because its id
    // differs from run to run.
    const ::std::string owner = format(vesk::format_args<"{:?}">(thread::current()));
    EXPECT_EQ(shown, "Scope { num_running_threads: 0, a_thread_panicked: false, main_thread: " + owner + ", .. }");
  });
}

// --- spawn hooks ---------------------------------------------------------

// What ran, in order, across threads.
struct Log {
  ::std::mutex lock;
  ::std::vector<::std::string> lines;
  // Called from several threads, hence the lock. The tests read lines without it, but after
  // joining the threads that write.
  void add(::std::string line) {
    ::std::lock_guard<::std::mutex> guard(lock);
    lines.push_back(::std::move(line));
  }
};

TEST(SpawnHooks, RunMostRecentFirstBeforeTheFunctionAndAreInherited) {
  Log log;
  // Hooks are per thread: this one adds them, so other tests see none.
  thread::spawn([&log] {
    for (const char* tag : {"first", "second"})
      thread::add_spawn_hook([&log, tag](const Thread& child) {
        // This part runs on the spawning thread, before the child's own lines.
        log.add(::std::string("parent:") + tag);
        const u64 id = child.id().as_u64();
        // The returned function runs later, on the new thread. It keeps the id by value and
        // compares it with the thread it finds itself on.
        return [&log, tag, id] {
          log.add(::std::string("child:") + tag + (thread::current().id().as_u64() == id ? "" : " (wrong thread)"));
        };
      });
    // This thread adds no hooks itself. The five lines its own spawn produces show that it
    // inherited both from its parent.
    thread::spawn([&log] {
      log.add("function");
      thread::spawn([&log] { log.add("grandchild function"); }).join().release_value();
    })
        .join()
        .release_value();
  })
      .join()
      .release_value();
  // Each spawn gives five lines: two from the spawner, two from the child, then the function, with
  // the later hook first in each pair. The order is fixed because each spawner joins at once.
  const ::std::vector<::std::string> expected{"parent:second", "parent:first",       "child:second", "child:first",
                                              "function",      "parent:second",      "parent:first", "child:second",
                                              "child:first",   "grandchild function"};
  EXPECT_EQ(log.lines, expected);
}

TEST(SpawnHooks, PanickingHookFailsTheSpawnAndPanickingChildPartFailsTheThread) {
  Log log;
  thread::spawn([&log] {
    // One hook serves both failures and picks by thread name: "refused" panics on the spawning
    // side, "child fails" on the new thread.
    thread::add_spawn_hook([](const Thread& child) {
      if (child.name().is_some() && text(*child.name()) == "refused") vesk::std::panicking::begin_panic("hook refused");
      return [] {
        if (thread::current().name().is_some() && text(*thread::current().name()) == "child fails")
          vesk::std::panicking::begin_panic("child part failed");
      };
    });
    // The hook's panic comes out of spawn itself, so no handle is returned and "ran anyway" must
    // not appear in the log.
    const vesk::testing::Caught refused = vesk::testing::catch_panic(
        [&] { (void)Builder().name(String::from("refused")).spawn([&log] { log.add("ran anyway"); }); });
    log.add(refused.panicked ? "spawn panicked: " + refused.message : "spawn returned");
    // In a scope the refused thread must leave the count as it was (it
    // once uncounted a thread it had not counted, and the scope waited
    // for ever).
    thread::scope([&](Scope& s) {
      (void)vesk::testing::catch_panic([&] { (void)Builder().name(String::from("refused")).spawn_scoped(s, [] {}); });
      // Read inside the scope's function, before the scope starts to wait, so a wrong count shows
      // up in the log.
      log.add("scope count " + ::std::to_string(s.data().num_running_threads.load()));
    });
    // Keeps the report of the expected panic below out of the test output.
    vesk::testing::detail::CapturedStderr quiet;
    // Here the spawn succeeds and the failure comes through join. The hook's part runs before the
    // function, so "function ran" must be missing from the log.
    auto failing = Builder().name(String::from("child fails")).spawn([&log] { log.add("function ran"); });
    auto result = failing.release_value().join();
    if (result.is_err()) {
      Payload payload = result.release_error();
      log.add("join: " + payload_text(payload));
    }
  })
      .join()
      .release_value();
  const ::std::vector<::std::string> expected{"spawn panicked: hook refused", "scope count 0",
                                              "join: child part failed"};
  EXPECT_EQ(log.lines, expected);
}

// A thread-local whose destructor spawns: it runs after the thread's hook
// list was destroyed (it was made first, so it is destroyed last).
Log* TEARDOWN_LOG = nullptr;
struct SpawnsOnDrop {
  ~SpawnsOnDrop() {
    // Joined within the destructor, so the line is in the log before the dying thread ends and the
    // test's log is still alive.
    thread::spawn([] { TEARDOWN_LOG->add("spawned during teardown"); }).join().release_value();
  }
};
VESK_THREAD_LOCAL(SpawnsOnDrop, SPAWNS_ON_DROP);

TEST(SpawnHooks, SpawningDuringTeardownRunsNoHooks) {
  Log log;
  // The destructor takes no arguments, so it reaches the log through this global. It is set before
  // the thread starts.
  TEARDOWN_LOG = &log;
  // A raw thread: a spawned one would make its hook list first (to
  // inherit), and so destroy it last.
  pthread_t raw;
  // Captures nothing, as pthread_create needs a plain function pointer; the log comes in through
  // the argument.
  auto body = [](void* arg) -> void* {
    Log& out = *static_cast<Log*>(arg);
    // The first use creates the thread-local and registers its destructor. This must stay ahead of
    // add_spawn_hook, which creates the hook list: swapped, the list would still exist when the
    // destructor spawns.
    SPAWNS_ON_DROP.with([](SpawnsOnDrop&) {});
    thread::add_spawn_hook([&out](const Thread&) {
      out.add("hook");
      return [] {};
    });
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&raw, nullptr, body, &log), 0);
  // Returns after the thread's destructors have run, so the log is complete when it is compared.
  ASSERT_EQ(pthread_join(raw, nullptr), 0);
  const ::std::vector<::std::string> expected{"spawned during teardown"};
  EXPECT_EQ(log.lines, expected);
}

// --- parking -------------------------------------------------------------

TEST(Park, TokensAreSingleAndNeverLost) {
  // Each sequence runs on a fresh thread; the word must end empty.
  enum Op { Unpark, Park, ParkTimeoutZero, ParkTimeoutShort };
  // In the second sequence the first park takes the single token, so the timed park finds none and
  // runs out its 5 ms. In the last one the timed park takes the token, and the zero timeout then
  // returns with nothing pending.
  const ::std::vector<::std::vector<Op>> sequences{
      {Unpark, Park},                           // token first: park returns at once
      {Unpark, Unpark, Park, ParkTimeoutShort}, // two unparks leave one token
      {ParkTimeoutZero},                        // nothing pending: returns
      {Unpark, ParkTimeoutZero},                // consumes the token
      {Unpark, ParkTimeoutShort, ParkTimeoutZero},
  };
  for (const auto& ops : sequences) {
    // The thread unparks itself, so the order of tokens and parks is exactly the order listed,
    // with no race.
    const int word = thread::spawn([&ops] {
                       const Thread me = thread::current();
                       for (Op op : ops) {
                         switch (op) {
                         case Unpark: me.unpark(); break;
                         case Park: thread::park(); break;
                         case ParkTimeoutZero: thread::park_timeout(vesk::core::time::Duration(0, 0)); break;
                         case ParkTimeoutShort: thread::park_timeout_ms(5); break;
                         }
                       }
                       // The parker's state word: 0 means no token is left and nobody is recorded
                       // as parked.
                       return me.parker().load();
                     })
                         .join()
                         .release_value();
    EXPECT_EQ(word, 0) << "sequence of " << ops.size();
  }
}

TEST(Park, PingPongNeverLosesAWakeUp) {
  // Two threads hand a turn back and forth; a lost wake-up hangs.
  constexpr int ROUNDS = 20000;
  ::std::atomic<int> turn{0};
  // Taken before the spawn so that the other thread can wake this one.
  const Thread main_thread = thread::current();
  auto other = thread::spawn([&] {
    // Odd values of turn belong to this thread and even ones to the main thread. In round 0 it
    // waits for 1 and answers 2, in round 1 it waits for 3 and answers 4.
    for (int i = 0; i < ROUNDS; ++i) {
      while (turn.load(::std::memory_order_acquire) != 2 * i + 1) thread::park();
      // The turn is stored before the unpark. The other way round, the main thread could wake, see
      // the old turn, and park again with no token to come.
      turn.store(2 * i + 2, ::std::memory_order_release);
      main_thread.unpark();
    }
  });
  // Refers into the handle, so it must not be used once join has consumed it.
  const Thread& peer = other.thread();
  for (int i = 0; i < ROUNDS; ++i) {
    turn.store(2 * i + 1, ::std::memory_order_release);
    peer.unpark();
    while (turn.load(::std::memory_order_acquire) != 2 * i + 2) thread::park();
  }
  ::std::move(other).join().release_value();
  // The last answer is 2 * 19999 + 2, which is 40000.
  EXPECT_EQ(turn.load(), 2 * ROUNDS);
}

TEST(Park, UnparkRacingATimedParkLeavesNoToken) {
  // Racing unparks against parks with deadlines: afterwards the word is
  // empty or holds one token, never anything else.
  ::std::atomic<bool> stop{false};
  auto parker = thread::spawn([&] {
    while (!stop.load()) thread::park_timeout(vesk::core::time::Duration(0, 1000));
    // Read by the parking thread itself after its last park, so it cannot be in a park when the
    // word is read.
    return thread::current().parker().load();
  });
  for (int i = 0; i < 20000; ++i) parker.thread().unpark();
  // Stored before the last unpark, so a thread woken by it finds the flag set and leaves the loop.
  stop.store(true);
  parker.thread().unpark();
  const int word = ::std::move(parker).join().release_value();
  // 1 is allowed because an unpark may land after the last park has returned, and then nobody
  // takes its token.
  EXPECT_TRUE(word == 0 || word == 1) << word;
}

} // namespace

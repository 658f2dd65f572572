// Thread identity and thread-local storage: ids that are never shared, the
// current-thread handle and its name, the handle installed by the spawning
// code, the destructors that run when a thread ends (through glibc's
// registration and through the fallback list) and what code running during
// teardown still gets.
//
// Threads are started with pthread_create directly (the library does not
// spawn threads yet); each test thread records what it saw into a struct
// that the test reads after joining.

#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/sys/thread_local/destructors.h"
#include "std/src/sys/thread_local/storage.h"
#include "std/src/thread/current.h"
#include "std/src/thread/id.h"
#include "std/src/thread/local.h"
#include "std/src/thread/main_thread.h"
#include "std/src/thread/thread.h"
#include "support/child.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <pthread.h>

namespace {

using vesk::None;
using vesk::Option;
using vesk::Str;
using vesk::u64;
namespace alloc = vesk::alloc;
using vesk::std::thread::Thread;
using vesk::std::thread::ThreadId;
using vesk::testing::format;
namespace thread = vesk::std::thread;
namespace tls = vesk::std::sys::thread_locals;

// Runs `body` on a new pthread and joins it.
void run_on_thread(::std::function<void()> body) {
  pthread_t handle;
  auto start = [](void* arg) -> void* {
    (*static_cast<::std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(::pthread_create(&handle, nullptr, start, &body), 0);
  ASSERT_EQ(::pthread_join(handle, nullptr), 0);
}

::std::string name_of(Option<Str> name) {
  return name.is_some() ? ::std::string((*name).char_data(), (*name).len()) : "<none>";
}

// The destructor machinery runs either way: through glibc's registration,
// or (with it switched off) through the fallback list on the exit key.
enum class Mechanism { Glibc, FallbackList };
class Destructors : public ::testing::TestWithParam<Mechanism> {
protected:
  void SetUp() override {
    if (GetParam() == Mechanism::FallbackList) saved_ = tls::detail::replace_thread_atexit(nullptr);
  }
  void TearDown() override {
    if (GetParam() == Mechanism::FallbackList) (void)tls::detail::replace_thread_atexit(saved_);
  }
  tls::detail::ThreadAtexitFn saved_ = nullptr;
};
::std::string mechanism_name(const ::testing::TestParamInfo<Mechanism>& param) {
  return param.param == Mechanism::Glibc ? "Glibc" : "FallbackList";
}

// --- ids -----------------------------------------------------------------

TEST(ThreadId, ThreadsThatOnlyAskForTheirIdGetDistinctOnesThatStay) {
  constexpr int THREADS = 16;
  ::std::vector<pthread_t> handles(THREADS);
  ::std::vector<::std::pair<u64, u64>> seen(THREADS);
  for (int i = 0; i < THREADS; ++i) {
    auto start = [](void* slot) -> void* {
      auto* out = static_cast<::std::pair<u64, u64>*>(slot);
      out->first = thread::current_id().as_u64();
      out->second = thread::current_id().as_u64();
      return nullptr;
    };
    ASSERT_EQ(::pthread_create(&handles[i], nullptr, start, &seen[i]), 0);
  }
  for (pthread_t h : handles) ASSERT_EQ(::pthread_join(h, nullptr), 0);
  ::std::set<u64> ids;
  for (const auto& [first, second] : seen) {
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second) << "a thread's id changed";
    ids.insert(first);
  }
  ids.insert(thread::current_id().as_u64());
  EXPECT_EQ(ids.size(), static_cast<size_t>(THREADS + 1)) << "two threads shared an id";
  EXPECT_EQ(format(vesk::format_args<"{:?}">(ThreadId::from_u64(7))), "ThreadId(7)");
}

TEST(ThreadId, ExhaustedCounterPanicsAndHandsOutNothing) {
  auto& counter = thread::detail::thread_id_counter();
  const u64 saved = counter.load();
  counter.store(::std::numeric_limits<u64>::max());
  VESK_EXPECT_PANIC(ThreadId::allocate(), "thread_test.cpp:[0-9]+:[0-9]+:\nfailed to generate unique thread ID: "
                                          "bitspace exhausted\n");
  EXPECT_EQ(counter.load(), ::std::numeric_limits<u64>::max());
  counter.store(::std::numeric_limits<u64>::max() - 1);
  EXPECT_EQ(ThreadId::allocate().as_u64(), ::std::numeric_limits<u64>::max()) << "the last id is usable";
  counter.store(saved);
}

// Sixteen threads make their first handle and their first thread-local at
// once, so they race to create the exit key; each must still see its own
// handle and have its value destroyed at exit.
::std::atomic<int> RACE_DROPS{0};
struct RaceValue {
  ~RaceValue() { RACE_DROPS.fetch_add(1); }
};
VESK_THREAD_LOCAL(RaceValue, RACE_VALUE);

TEST(ThreadId, ThreadsRacingToTheirFirstHandleAndValueShareOneExitKey) {
  constexpr int THREADS = 16;
  ::std::atomic<int> ready{0};
  struct Slot {
    ::std::atomic<int>* ready;
    u64 handle_id = 0, id = 0;
  };
  ::std::vector<Slot> slots(THREADS, Slot{&ready});
  ::std::vector<pthread_t> handles(THREADS);
  for (int i = 0; i < THREADS; ++i) {
    auto start = [](void* arg) -> void* {
      auto* slot = static_cast<Slot*>(arg);
      slot->ready->fetch_add(1);
      while (slot->ready->load() < THREADS) {
      }
      slot->handle_id = thread::current().id().as_u64();
      RACE_VALUE.with([](RaceValue&) {});
      slot->id = thread::current_id().as_u64();
      return nullptr;
    };
    ASSERT_EQ(::pthread_create(&handles[i], nullptr, start, &slots[i]), 0);
  }
  for (pthread_t h : handles) ASSERT_EQ(::pthread_join(h, nullptr), 0);
  ::std::set<u64> ids;
  for (const Slot& slot : slots) {
    EXPECT_EQ(slot.handle_id, slot.id);
    ids.insert(slot.id);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(THREADS));
  EXPECT_EQ(RACE_DROPS.load(), THREADS);
}

// --- handles -------------------------------------------------------------

TEST(CurrentThread, MainThreadIsNamedMainWithoutAName) {
  const Thread me = thread::current();
  EXPECT_EQ(name_of(me.name()), "main");
  EXPECT_EQ(me.id(), thread::current_id());
  ASSERT_TRUE(me.os_id().is_some());
  EXPECT_EQ(*me.os_id(), vesk::std::sys::thread::gettid());
  EXPECT_TRUE(thread::current() == me) << "a second handle was made";
  EXPECT_EQ(format(vesk::format_args<"{:?}">(me)),
            "Thread { id: ThreadId(" + ::std::to_string(me.id().as_u64()) + "), name: Some(\"main\"), .. }");
  EXPECT_EQ(name_of(thread::with_current_name([](Option<Str> n) { return n; })), "main");
}

TEST(CurrentThread, OtherThreadsAreUnnamedAndNameLookupMakesNoHandle) {
  struct Seen {
    ::std::string before, after, report;
    u64 id = 0, os_id = 0, tid = 0;
  } seen;
  run_on_thread([&] {
    seen.before = name_of(thread::with_current_name([](Option<Str> n) { return n; }));
    const Thread me = thread::current();
    seen.after = name_of(me.name());
    seen.id = me.id().as_u64();
    seen.os_id = me.os_id().is_some() ? *me.os_id() : 0;
    seen.tid = vesk::std::sys::thread::gettid();
    seen.report = vesk::testing::catch_panic([] { vesk::std::panicking::begin_panic("boom"); }).report;
  });
  EXPECT_EQ(seen.before, "<none>");
  EXPECT_EQ(seen.after, "<none>");
  EXPECT_NE(seen.id, thread::current_id().as_u64());
  EXPECT_EQ(seen.os_id, seen.tid);
  EXPECT_NE(seen.report.find("\nthread '<unnamed>' (" + ::std::to_string(seen.tid) + ") panicked at "),
            ::std::string::npos)
      << seen.report;
}

TEST(CurrentThread, InstalledHandleIsTheThreadsOwnAndNamesItsPanics) {
  const ThreadId id = ThreadId::allocate();
  Thread handle = Thread::make(id, alloc::string::String::from("worker"));
  const Thread ours = handle.clone();
  struct Seen {
    bool installed = false, second_refused = false, same = false;
    ::std::string name, report;
    u64 id = 0, os_id = 0, tid = 0;
  } seen;
  run_on_thread([&] {
    seen.installed = thread::set_current(::std::move(handle)).is_ok();
    seen.second_refused = thread::set_current(Thread::make(ThreadId::allocate(), None)).is_err();
    seen.same = thread::current() == ours;
    seen.id = thread::current_id().as_u64();
    seen.os_id = ours.os_id().is_some() ? *ours.os_id() : 0;
    seen.tid = vesk::std::sys::thread::gettid();
    seen.name = name_of(thread::with_current_name([](Option<Str> n) { return n; }));
    seen.report = vesk::testing::catch_panic([] { vesk::std::panicking::begin_panic("boom"); }).report;
  });
  EXPECT_TRUE(seen.installed);
  EXPECT_TRUE(seen.second_refused);
  EXPECT_TRUE(seen.same);
  EXPECT_EQ(seen.id, id.as_u64());
  EXPECT_EQ(seen.os_id, seen.tid) << "the installed handle lacks the thread's kernel id";
  EXPECT_EQ(seen.name, "worker");
  EXPECT_NE(seen.report.find("\nthread 'worker' ("), ::std::string::npos) << seen.report;
  EXPECT_EQ(format(vesk::format_args<"{:?}">(ours)),
            "Thread { id: ThreadId(" + ::std::to_string(id.as_u64()) + "), name: Some(\"worker\"), .. }");
}

TEST(CurrentThread, HandleWithAnIdOtherThanTheThreadsIsRefused) {
  bool refused = false;
  run_on_thread([&] {
    (void)thread::current_id();
    refused = thread::set_current(Thread::make(ThreadId::allocate(), None)).is_err();
  });
  EXPECT_TRUE(refused);
}

TEST(ThreadHandle, NameWithNulPanicsAndRawPointersRoundTrip) {
  VESK_EXPECT_PANIC(Thread::make(ThreadId::allocate(), alloc::string::String::from("a\0b")),
                    "thread name may not contain interior null bytes: NulError\\(1, \\[97, 0, 98\\]\\)");
  Thread named = Thread::make(ThreadId::allocate(), alloc::string::String::from("raw"));
  const ThreadId id = named.id();
  void* raw = ::std::move(named).into_raw();
  Thread copy = Thread::clone_from_raw(raw);
  Thread back = Thread::from_raw(raw);
  EXPECT_TRUE(copy == back);
  EXPECT_EQ(back.id(), id);
  EXPECT_EQ(name_of(back.name()), "raw");
  EXPECT_TRUE(back.os_id().is_none()) << "a handle made for another thread has the caller's kernel id";
}

// --- thread-local values and their destructors ----------------------------

// What the destructors saw, appended in the order they ran.
::std::vector<::std::string> EVENTS;
::std::atomic<int> INIT_CALLS{0};

struct Noted {
  ::std::string name;
  explicit Noted(::std::string n) : name(::std::move(n)) { ++INIT_CALLS; }
  Noted(Noted&& other) noexcept : name(::std::move(other.name)) { other.name.clear(); }
  Noted& operator=(Noted&& other) noexcept {
    if (!name.empty()) EVENTS.push_back("replaced " + name);
    name = ::std::move(other.name);
    other.name.clear();
    return *this;
  }
  ~Noted() {
    if (!name.empty()) EVENTS.push_back("drop " + name);
  }
};

VESK_THREAD_LOCAL(Noted, FIRST, "first");
VESK_THREAD_LOCAL(Noted, SECOND, "second");
VESK_THREAD_LOCAL(Noted, LATE, "late");

// A destructor that touches LATE for the first time, asks for the current
// thread and tries its own key again.
struct Toucher {
  ~Toucher();
};
VESK_THREAD_LOCAL(Toucher, TOUCHER);
VESK_THREAD_LOCAL(int, PLAIN, 5);

Toucher::~Toucher() {
  LATE.with([](Noted&) {});
  const Thread me = thread::current();
  EVENTS.push_back("toucher saw thread " + ::std::to_string(me.id().as_u64()));
  EVENTS.push_back(TOUCHER.try_with([](Toucher&) {}).is_err() ? "own key refused" : "own key reachable");
}

TEST_P(Destructors, RunAtThreadExitMostRecentFirstAndValuesArePerThread) {
  EVENTS.clear();
  FIRST.with([](Noted& n) { n.name = "main's first"; });
  run_on_thread([] {
    FIRST.with([](Noted& n) { EXPECT_EQ(n.name, "first") << "another thread's value leaked in"; });
    SECOND.with([](Noted&) {});
  });
  EXPECT_EQ(EVENTS, (::std::vector<::std::string>{"drop second", "drop first"}));
  FIRST.with([](Noted& n) { EXPECT_EQ(n.name, "main's first"); });
}

TEST_P(Destructors, DestructorsDuringTeardownGetAHandleAndTheirRegistrationsRun) {
  EVENTS.clear();
  u64 id = 0;
  run_on_thread([&] {
    // No handle is made before teardown: the destructor's current() makes
    // it, and the exit guard releases it afterwards.
    id = thread::current_id().as_u64();
    TOUCHER.with([](Toucher&) {});
  });
  EXPECT_EQ(EVENTS, (::std::vector<::std::string>{"toucher saw thread " + ::std::to_string(id), "own key refused",
                                                  "drop late"}));
}

// The last check is a regression test: glibc (2.36) never runs a
// registration made through __cxa_thread_atexit_impl from inside a key
// destructor, so a thread-local first touched there was never destroyed
// until such registrations went on the fallback list.
TEST_P(Destructors, AfterTheExitGuardTheHandleIsGoneButAnUnnamedOneHasTheSameId) {
  // A key created after the library's exit key runs after it, in glibc's
  // order of keys; making the main thread's handle creates the library's.
  (void)thread::current();
  struct Seen {
    u64 id = 0, unnamed_id = 0;
    ::std::string unnamed_name, message, late;
    bool ran = false;
  };
  static Seen seen;
  seen = Seen{};
  EVENTS.clear();
  pthread_key_t key;
  ASSERT_EQ(::pthread_key_create(&key,
                                 [](void*) {
                                   seen.ran = true;
                                   seen.message = vesk::testing::catch_panic([] { (void)thread::current(); }).message;
                                   const Thread unnamed = thread::current_or_unnamed();
                                   seen.unnamed_id = unnamed.id().as_u64();
                                   seen.unnamed_name = name_of(unnamed.name());
                                   // A thread-local first touched now is still destroyed.
                                   LATE.with([](Noted& n) { n.name = "touched in teardown"; });
                                 }),
            0);
  run_on_thread([&] {
    seen.id = thread::current().id().as_u64();
    ASSERT_EQ(::pthread_setspecific(key, &seen), 0);
  });
  ::pthread_key_delete(key);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.message,
            "use of std::thread::current() is not possible after the thread's local data has been destroyed");
  EXPECT_EQ(seen.unnamed_id, seen.id);
  EXPECT_EQ(seen.unnamed_name, "<none>");
  EXPECT_EQ(EVENTS, (::std::vector<::std::string>{"drop touched in teardown"}))
      << "a destructor registered during the key destructors never ran";
}

TEST(LocalKey, SetReplaceTakeAndGet) {
  struct Result {
    int inits_after_set = 0, plain = 0, taken = 0, after_take = 0;
    ::std::string replaced_old, now;
  } r;
  run_on_thread([&] {
    const int before = INIT_CALLS.load();
    // set on a value never touched: the initialiser does not run.
    SECOND.set(Noted("given"));
    r.inits_after_set = INIT_CALLS.load() - before - 1; // the argument's own construction
    r.replaced_old = SECOND.replace(Noted("newer")).name;
    r.now = SECOND.with([](Noted& n) { return n.name; });
    r.plain = PLAIN.get();
    PLAIN.set(9);
    r.taken = PLAIN.take();
    r.after_take = PLAIN.get();
  });
  EXPECT_EQ(r.inits_after_set, 0) << "set ran the initialiser";
  EXPECT_EQ(r.replaced_old, "given");
  EXPECT_EQ(r.now, "newer");
  EXPECT_EQ(r.plain, 5);
  EXPECT_EQ(r.taken, 9);
  EXPECT_EQ(r.after_take, 0);
}

// An initialiser that reaches its own key.
struct Recursive {
  int value;
  Recursive();
  explicit Recursive(int v) : value(v) {}
};
VESK_THREAD_LOCAL(Recursive, RECURSIVE);
Recursive::Recursive() : value(RECURSIVE.with([](Recursive& r) { return r.value; })) {}

TEST(LocalKey, InitialiserReachingItsOwnKeyPanicsAndLeavesItUninitialised) {
  ::std::string message;
  int after = 0;
  run_on_thread([&] {
    message = vesk::testing::catch_panic([] { RECURSIVE.with([](Recursive&) {}); }).message;
    RECURSIVE.set(Recursive(3));
    after = RECURSIVE.with([](Recursive& r) { return r.value; });
  });
  EXPECT_EQ(message, "thread-local value accessed during its own initialisation");
  EXPECT_EQ(after, 3);
}

// A value whose destructor reads its own key: `with` panics with the access
// error at the caller's line.
struct SelfReader {
  ~SelfReader();
};
VESK_THREAD_LOCAL(SelfReader, SELF_READER);
::std::string SELF_READ_REPORT;
SelfReader::~SelfReader() {
  SELF_READ_REPORT = vesk::testing::catch_panic([] { SELF_READER.with([](SelfReader&) {}); }).report;
}

TEST(LocalKey, AccessDuringDestructionPanicsAtTheCallersLine) {
  run_on_thread([] { SELF_READER.with([](SelfReader&) {}); });
  EXPECT_NE(SELF_READ_REPORT.find("thread_test.cpp:"), ::std::string::npos) << SELF_READ_REPORT;
  EXPECT_NE(SELF_READ_REPORT.find("cannot access a Thread Local Storage value during or after destruction: "
                                  "AccessError\n"),
            ::std::string::npos)
      << SELF_READ_REPORT;
  EXPECT_EQ(format(vesk::format_args<"{}">(tls::AccessError{})), "already destroyed");
}

// An eager slot whose value, while being destroyed, looks at the slot.
struct EagerCounter {
  int value;
  ~EagerCounter();
};
constinit thread_local tls::EagerStorage<EagerCounter> EAGER_SLOT;
EagerCounter::~EagerCounter() {
  EVENTS.push_back("eager drop " + ::std::to_string(value) +
                   (EAGER_SLOT.get([] { return EagerCounter{0}; }) == nullptr ? ", slot refused" : ", slot open"));
}

TEST(EagerStorage, ConstantOnFirstAccessDestroyedOnceThenRefused) {
  int seen = 0;
  EVENTS.clear();
  run_on_thread([&] {
    seen = EAGER_SLOT.get([] { return EagerCounter{41}; })->value;
    EAGER_SLOT.get([] { return EagerCounter{0}; })->value += 1;
  });
  EXPECT_EQ(seen, 41);
  EXPECT_EQ(EVENTS, (::std::vector<::std::string>{"eager drop 42, slot refused"}));
}

// A destructor that panics ends the process; the helper program does it.
TEST(Destructors, PanicInADestructorAborts) {
  for (const char* mechanism : {"glibc", "fallback"}) {
    SCOPED_TRACE(mechanism);
    const auto result = vesk::testing::run_program("thread_local_cases", {"dtor_panics", mechanism});
    EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
    EXPECT_NE(result.err.find("panicked at"), ::std::string::npos) << result.err;
    EXPECT_NE(result.err.find("thread local destructor panicked\n"), ::std::string::npos) << result.err;
    EXPECT_NE(result.err.find("panic in a function that cannot unwind"), ::std::string::npos) << result.err;
  }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Mechanisms, Destructors, ::testing::Values(Mechanism::Glibc, Mechanism::FallbackList),
                         mechanism_name);

// The locks and one-time initialisation against the peers a program would
// otherwise use: uncontended lock and unlock of a mutex and both modes of a
// reader-writer lock (pthread, the C++ library's, abseil's Mutex with its
// deadlock detection off); a mutex contended by 4 and 8 threads; the
// completed path of Once and OnceLock (abseil's call_once, pthread_once,
// std::call_once); and a condition-variable ping-pong between two threads.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include "std/src/sync/nonpoison/condvar.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/sync/once.h"
#include "std/src/sync/once_lock.h"
#include "std/src/sync/poison/mutex.h"
#include "std/src/sync/poison/rwlock.h"

#include <absl/base/call_once.h>
#include <absl/synchronization/mutex.h>
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace vesk::bench {
namespace {

// Each lock is a static, as most locks of a program are, and guards one
// counter that the critical section increments.
struct Counter {
  u64 value = 0;
};

// The counter lives inside the lock and is reached only through the guard, while the peers' locks
// stand beside a separate global. In this poison variant lock() returns a result, so callers go
// through value() to the guard and then through -> to the Counter.
vesk::std::sync::poison::Mutex<Counter> VESK_MUTEX;
pthread_mutex_t PTHREAD_MUTEX = PTHREAD_MUTEX_INITIALIZER;
::std::mutex STD_MUTEX;
absl::Mutex ABSL_MUTEX;
// One counter serves the pthread, C++ library and abseil variants of both the mutex and the
// reader-writer rows, each under its own lock. That excludes nothing between two variants, so it
// relies on the benchmarks running one after another.
u64 PEER_COUNTER = 0;

// Runs during static initialisation. The mode is process-wide, so this one call covers ABSL_MUTEX
// and ABSL_RW_MUTEX alike; left on, abseil would also track lock order, which the peers do not do.
// check_sync reads the flag.
const bool deadlock_detection_off = [] {
  absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
  return true;
}();

void mutex_vesk(benchmark::State& state) {
  for (auto _ : state) {
    // The guard lives to the end of the loop body, so each iteration times one lock and one
    // unlock.
    auto guard = VESK_MUTEX.lock();
    guard.value()->value += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
void mutex_pthread(benchmark::State& state) {
  for (auto _ : state) {
    pthread_mutex_lock(&PTHREAD_MUTEX);
    // DoNotOptimize forces the new value to be produced in each iteration, so the critical section
    // cannot be optimised down to nothing.
    benchmark::DoNotOptimize(PEER_COUNTER += 1);
    pthread_mutex_unlock(&PTHREAD_MUTEX);
  }
  state.SetItemsProcessed(state.iterations());
}
void mutex_std(benchmark::State& state) {
  for (auto _ : state) {
    ::std::lock_guard<::std::mutex> guard(STD_MUTEX);
    benchmark::DoNotOptimize(PEER_COUNTER += 1);
  }
  state.SetItemsProcessed(state.iterations());
}
void mutex_absl(benchmark::State& state) {
  for (auto _ : state) {
    absl::MutexLock guard(&ABSL_MUTEX);
    benchmark::DoNotOptimize(PEER_COUNTER += 1);
  }
  state.SetItemsProcessed(state.iterations());
}

vesk::std::sync::poison::RwLock<Counter> VESK_RWLOCK;
pthread_rwlock_t PTHREAD_RWLOCK = PTHREAD_RWLOCK_INITIALIZER;
::std::shared_mutex STD_SHARED_MUTEX;
// An absl::Mutex has a shared and an exclusive mode, so this one object serves as the
// reader-writer peer: ReaderMutexLock takes it shared and WriterMutexLock exclusive.
absl::Mutex ABSL_RW_MUTEX;

void rwlock_read_vesk(benchmark::State& state) {
  for (auto _ : state) {
    auto guard = VESK_RWLOCK.read();
    // The loaded value has no other use, and without DoNotOptimize the read under the shared lock
    // could be dropped.
    benchmark::DoNotOptimize(guard.value()->value);
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_read_pthread(benchmark::State& state) {
  for (auto _ : state) {
    pthread_rwlock_rdlock(&PTHREAD_RWLOCK);
    benchmark::DoNotOptimize(PEER_COUNTER);
    pthread_rwlock_unlock(&PTHREAD_RWLOCK);
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_read_std(benchmark::State& state) {
  for (auto _ : state) {
    ::std::shared_lock<::std::shared_mutex> guard(STD_SHARED_MUTEX);
    benchmark::DoNotOptimize(PEER_COUNTER);
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_read_absl(benchmark::State& state) {
  for (auto _ : state) {
    absl::ReaderMutexLock guard(&ABSL_RW_MUTEX);
    benchmark::DoNotOptimize(PEER_COUNTER);
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_write_vesk(benchmark::State& state) {
  for (auto _ : state) {
    auto guard = VESK_RWLOCK.write();
    guard.value()->value += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_write_pthread(benchmark::State& state) {
  for (auto _ : state) {
    pthread_rwlock_wrlock(&PTHREAD_RWLOCK);
    benchmark::DoNotOptimize(PEER_COUNTER += 1);
    pthread_rwlock_unlock(&PTHREAD_RWLOCK);
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_write_std(benchmark::State& state) {
  for (auto _ : state) {
    ::std::unique_lock<::std::shared_mutex> guard(STD_SHARED_MUTEX);
    benchmark::DoNotOptimize(PEER_COUNTER += 1);
  }
  state.SetItemsProcessed(state.iterations());
}
void rwlock_write_absl(benchmark::State& state) {
  for (auto _ : state) {
    absl::WriterMutexLock guard(&ABSL_RW_MUTEX);
    benchmark::DoNotOptimize(PEER_COUNTER += 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// Contended: every thread of the run increments the one counter; the
// figure is the time per critical section of the whole process.
vesk::std::sync::nonpoison::Mutex<Counter> VESK_CONTENDED;
::std::mutex STD_CONTENDED;
// Kept apart from PEER_COUNTER because several threads write it at once; STD_CONTENDED is the only
// lock that guards it.
u64 STD_CONTENDED_COUNTER = 0;

void mutex_contended_vesk(benchmark::State& state) {
  // The nonpoison lock() gives the guard directly, with no value() step. The guard is a temporary
  // that dies at the end of the full expression, so the lock is held across the increment and
  // released at the semicolon.
  for (auto _ : state) VESK_CONTENDED.lock()->value += 1;
  // Each thread reports its own iterations and the library adds them up, so the item rate is that
  // of all threads together.
  state.SetItemsProcessed(state.iterations());
}
void mutex_contended_std(benchmark::State& state) {
  for (auto _ : state) {
    ::std::lock_guard<::std::mutex> guard(STD_CONTENDED);
    benchmark::DoNotOptimize(STD_CONTENDED_COUNTER += 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// The completed path: the initialiser ran once before the loop.
constinit vesk::std::sync::Once VESK_ONCE;
// constinit makes the compiler reject any initialiser that would need to run at start-up.
// check_sync completes this and the other once objects; if it has not run, the first iteration
// does the initialising and the rest take the completed path.
constinit vesk::std::sync::OnceLock<u64> VESK_ONCE_LOCK;
absl::once_flag ABSL_ONCE;
pthread_once_t PTHREAD_ONCE = PTHREAD_ONCE_INIT;
::std::once_flag STD_ONCE;
// Shared by four once objects, each of which may run set_once_value once. They all store the same
// 42, so it does not matter which ran first or how many have run.
u64 ONCE_VALUE = 0;

// A plain function without arguments, because pthread_once accepts only a function pointer of that
// shape.
void set_once_value() { ONCE_VALUE = 42; }

void once_vesk(benchmark::State& state) {
  for (auto _ : state) VESK_ONCE.call_once([] { set_once_value(); });
  state.SetItemsProcessed(state.iterations());
}
void once_absl(benchmark::State& state) {
  for (auto _ : state) absl::call_once(ABSL_ONCE, set_once_value);
  state.SetItemsProcessed(state.iterations());
}
void once_pthread(benchmark::State& state) {
  for (auto _ : state) pthread_once(&PTHREAD_ONCE, set_once_value);
  state.SetItemsProcessed(state.iterations());
}
void once_std(benchmark::State& state) {
  for (auto _ : state) ::std::call_once(STD_ONCE, set_once_value);
  state.SetItemsProcessed(state.iterations());
}
// Each variant reads the value into a register, so all pay the same for it.
void once_lock_vesk(benchmark::State& state) {
  for (auto _ : state) {
    // The value is stored in the OnceLock itself; the peers below pair a once flag with the
    // separate ONCE_VALUE.
    u64 value = VESK_ONCE_LOCK.get_or_init([] { return u64{42}; });
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
void once_lock_absl(benchmark::State& state) {
  for (auto _ : state) {
    // The same flag as in once_absl, so whichever runs first completes it for both. ONCE_VALUE may
    // be read only after this call, which orders the read after the initialising write.
    absl::call_once(ABSL_ONCE, set_once_value);
    u64 value = ONCE_VALUE;
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
void once_lock_pthread(benchmark::State& state) {
  for (auto _ : state) {
    pthread_once(&PTHREAD_ONCE, set_once_value);
    u64 value = ONCE_VALUE;
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

// Ping-pong: the benchmark thread hands the turn to a partner and waits for
// it back; one iteration is one round trip, two wake-ups.
void condvar_ping_pong_vesk(benchmark::State& state) {
  struct Turn {
    int turn = 0; // 1: the partner's, 0: ours
    bool stop = false;
  };
  vesk::std::sync::nonpoison::Mutex<Turn> mutex;
  // One condition variable serves both directions: with two threads, the one that notifies is not
  // waiting, so notify_one can only reach the other.
  vesk::std::sync::nonpoison::Condvar condvar;
  ::std::thread partner([&] {
    // Taken once and kept for the partner's whole life; only the wait below releases it, which is
    // when the benchmark thread can get in.
    auto guard = mutex.lock();
    while (true) {
      // The predicate says when to keep waiting, the reverse of the std version's. With turn 0 and
      // stop false it is true and the partner sleeps; turn 1 or stop makes it false. It is tested
      // before sleeping, so a notification sent before the partner got here is not lost.
      condvar.wait_while(guard, [](Turn& t) { return t.turn == 0 && !t.stop; });
      // Tested before the turn is handed back, so a stop ends the thread at once; returning drops
      // the guard and unlocks the mutex.
      if (guard->stop) return;
      guard->turn = 0;
      condvar.notify_one();
    }
  });
  for (auto _ : state) {
    auto guard = mutex.lock();
    guard->turn = 1;
    condvar.notify_one();
    // Waiting releases the mutex, which lets the partner see turn 1, set it to 0 and notify. Each
    // iteration therefore ends with turn 0, the state the next one and the shutdown start from.
    condvar.wait_while(guard, [](Turn& t) { return t.turn == 1; });
  }
  // Set under the mutex, so it cannot fall between the partner's test of the predicate and its
  // sleep. The temporary guard is released at the semicolon, before the notification.
  mutex.lock()->stop = true;
  condvar.notify_one();
  // The partner uses the mutex and condvar by reference, so it must have ended before these locals
  // are destroyed.
  partner.join();
  state.SetItemsProcessed(state.iterations());
}
void condvar_ping_pong_std(benchmark::State& state) {
  ::std::mutex mutex;
  ::std::condition_variable condvar;
  int turn = 0;
  bool stop = false;
  ::std::thread partner([&] {
    ::std::unique_lock<::std::mutex> guard(mutex);
    while (true) {
      // Here the predicate says when to stop waiting: turn 1 or stop lets the partner go on.
      condvar.wait(guard, [&] { return turn == 1 || stop; });
      if (stop) return;
      turn = 0;
      condvar.notify_one();
    }
  });
  for (auto _ : state) {
    ::std::unique_lock<::std::mutex> guard(mutex);
    turn = 1;
    condvar.notify_one();
    condvar.wait(guard, [&] { return turn == 0; });
  }
  {
    ::std::lock_guard<::std::mutex> guard(mutex);
    // The enclosing block releases the lock before the notification, matching the order in the
    // vesk variant.
    stop = true;
  }
  condvar.notify_one();
  partner.join();
  state.SetItemsProcessed(state.iterations());
}

::std::string check_sync() {
  if (!deadlock_detection_off) return "abseil's deadlock detection is on";
  VESK_ONCE.call_once([] { set_once_value(); });
  absl::call_once(ABSL_ONCE, set_once_value);
  pthread_once(&PTHREAD_ONCE, set_once_value);
  ::std::call_once(STD_ONCE, set_once_value);
  if (VESK_ONCE_LOCK.get_or_init([] { return u64{42}; }) != 42) return "OnceLock holds the wrong value";
  if (!VESK_ONCE.is_completed()) return "Once did not complete";
  // Each of the three accesses uses a temporary guard that is gone by the end of its expression. A
  // named guard kept here would make the next lock() wait on its own thread. The test is relative
  // to before because mutex_vesk increments the same counter.
  const u64 before = VESK_MUTEX.lock().value()->value;
  VESK_MUTEX.lock().value()->value += 1;
  if (VESK_MUTEX.lock().value()->value != before + 1) return "the Mutex lost an increment";
  return "";
}

[[maybe_unused]] const bool registered = register_check("sync", check_sync);

BENCHMARK(mutex_vesk)->Name("mutex_uncontended/vesk");
BENCHMARK(mutex_pthread)->Name("mutex_uncontended/pthread");
BENCHMARK(mutex_std)->Name("mutex_uncontended/std_mutex");
BENCHMARK(mutex_absl)->Name("mutex_uncontended/absl");
BENCHMARK(rwlock_read_vesk)->Name("rwlock_read/vesk");
BENCHMARK(rwlock_read_pthread)->Name("rwlock_read/pthread");
BENCHMARK(rwlock_read_std)->Name("rwlock_read/std_shared_mutex");
BENCHMARK(rwlock_read_absl)->Name("rwlock_read/absl");
BENCHMARK(rwlock_write_vesk)->Name("rwlock_write/vesk");
BENCHMARK(rwlock_write_pthread)->Name("rwlock_write/pthread");
BENCHMARK(rwlock_write_std)->Name("rwlock_write/std_shared_mutex");
BENCHMARK(rwlock_write_absl)->Name("rwlock_write/absl");
// Wall-clock time is used because a thread blocked on the lock uses no CPU time, which would hide
// the waiting. The same functions are registered again with 8 threads.
BENCHMARK(mutex_contended_vesk)->Name("mutex_contended_4/vesk")->Threads(4)->UseRealTime();
BENCHMARK(mutex_contended_std)->Name("mutex_contended_4/std_mutex")->Threads(4)->UseRealTime();
BENCHMARK(mutex_contended_vesk)->Name("mutex_contended_8/vesk")->Threads(8)->UseRealTime();
BENCHMARK(mutex_contended_std)->Name("mutex_contended_8/std_mutex")->Threads(8)->UseRealTime();
BENCHMARK(once_vesk)->Name("once_completed/vesk");
BENCHMARK(once_absl)->Name("once_completed/absl");
BENCHMARK(once_pthread)->Name("once_completed/pthread_once");
BENCHMARK(once_std)->Name("once_completed/std_call_once");
BENCHMARK(once_lock_vesk)->Name("once_lock_completed/vesk");
BENCHMARK(once_lock_absl)->Name("once_lock_completed/absl");
BENCHMARK(once_lock_pthread)->Name("once_lock_completed/pthread_once");
// Wall-clock time again: the benchmark thread sleeps while the partner has the turn, and its own
// CPU time would leave that half out.
BENCHMARK(condvar_ping_pong_vesk)->Name("condvar_ping_pong/vesk")->UseRealTime();
BENCHMARK(condvar_ping_pong_std)->Name("condvar_ping_pong/std_condition_variable")->UseRealTime();

} // namespace
} // namespace vesk::bench

// Spawning and joining a thread that does nothing, against std::thread
// and a bare pthread_create/pthread_join; and a park/unpark ping-pong
// between two threads against the same hand-over through a
// std::condition_variable pair and through a bare futex word. All are
// timed on the wall clock (the work happens in two threads).
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include "std/src/thread/builder.h"
#include "std/src/thread/current.h"
#include "std/src/thread/park.h"

#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vesk::bench {
namespace {

void spawn_join_vesk(benchmark::State& state) {
  for (auto _ : state) {
    auto handle = vesk::std::thread::spawn([] {});
    benchmark::DoNotOptimize(::std::move(handle).join().is_ok());
  }
  state.SetItemsProcessed(state.iterations());
}
void spawn_join_std_thread(benchmark::State& state) {
  for (auto _ : state) {
    ::std::thread thread([] {});
    thread.join();
  }
  state.SetItemsProcessed(state.iterations());
}
void spawn_join_pthread(benchmark::State& state) {
  for (auto _ : state) {
    pthread_t thread;
    pthread_create(
        &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    pthread_join(thread, nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(spawn_join_vesk)->Name("spawn_join/vesk")->UseRealTime();
BENCHMARK(spawn_join_std_thread)->Name("spawn_join/std_thread")->UseRealTime();
BENCHMARK(spawn_join_pthread)->Name("spawn_join/pthread")->UseRealTime();

// One round trip: the main thread hands the turn over and waits for it to
// come back. `turn` counts hand-overs; the partner owns the odd values.
void park_pingpong_vesk(benchmark::State& state) {
  ::std::atomic<u64> turn{0};
  ::std::atomic<bool> stop{false};
  const vesk::std::thread::Thread main_thread = vesk::std::thread::current();
  auto partner = vesk::std::thread::spawn([&] {
    u64 expected = 1;
    while (true) {
      while (turn.load(::std::memory_order_acquire) != expected) {
        if (stop.load(::std::memory_order_acquire)) return;
        vesk::std::thread::park();
      }
      turn.store(expected + 1, ::std::memory_order_release);
      main_thread.unpark();
      expected += 2;
    }
  });
  const vesk::std::thread::Thread& peer = partner.thread();
  u64 next = 0;
  for (auto _ : state) {
    turn.store(next + 1, ::std::memory_order_release);
    peer.unpark();
    while (turn.load(::std::memory_order_acquire) != next + 2) vesk::std::thread::park();
    next += 2;
  }
  stop.store(true, ::std::memory_order_release);
  peer.unpark();
  (void)::std::move(partner).join();
  state.SetItemsProcessed(state.iterations());
}

void park_pingpong_condvar(benchmark::State& state) {
  ::std::mutex lock;
  ::std::condition_variable to_partner, to_main;
  u64 turn = 0;
  bool stop = false;
  ::std::thread partner([&] {
    u64 expected = 1;
    ::std::unique_lock<::std::mutex> guard(lock);
    while (true) {
      to_partner.wait(guard, [&] { return turn == expected || stop; });
      if (stop) return;
      turn = expected + 1;
      to_main.notify_one();
      expected += 2;
    }
  });
  u64 next = 0;
  for (auto _ : state) {
    ::std::unique_lock<::std::mutex> guard(lock);
    turn = next + 1;
    to_partner.notify_one();
    to_main.wait(guard, [&] { return turn == next + 2; });
    next += 2;
  }
  {
    ::std::lock_guard<::std::mutex> guard(lock);
    stop = true;
  }
  to_partner.notify_one();
  partner.join();
  state.SetItemsProcessed(state.iterations());
}

long futex(::std::atomic<u32>* word, int op, u32 value) {
  return ::syscall(SYS_futex, reinterpret_cast<u32*>(word), op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

// The bare form: one futex word per direction, woken only when its waiter
// announced itself (the same protocol as the parker, without the handle).
struct FutexParker {
  ::std::atomic<u32> word{0}; // 0 empty, 1 notified, 2 parked
  void park() {
    u32 notified = 1;
    if (word.compare_exchange_strong(notified, 0, ::std::memory_order_acquire)) return;
    u32 empty = 0;
    if (word.compare_exchange_strong(empty, 2, ::std::memory_order_acquire)) {
      while (word.load(::std::memory_order_acquire) == 2) futex(&word, FUTEX_WAIT, 2);
    }
    word.store(0, ::std::memory_order_relaxed);
  }
  void unpark() {
    if (word.exchange(1, ::std::memory_order_release) == 2) futex(&word, FUTEX_WAKE, 1);
  }
};

void park_pingpong_futex(benchmark::State& state) {
  ::std::atomic<u64> turn{0};
  ::std::atomic<bool> stop{false};
  FutexParker main_parker, partner_parker;
  ::std::thread partner([&] {
    u64 expected = 1;
    while (true) {
      while (turn.load(::std::memory_order_acquire) != expected) {
        if (stop.load(::std::memory_order_acquire)) return;
        partner_parker.park();
      }
      turn.store(expected + 1, ::std::memory_order_release);
      main_parker.unpark();
      expected += 2;
    }
  });
  u64 next = 0;
  for (auto _ : state) {
    turn.store(next + 1, ::std::memory_order_release);
    partner_parker.unpark();
    while (turn.load(::std::memory_order_acquire) != next + 2) main_parker.park();
    next += 2;
  }
  stop.store(true, ::std::memory_order_release);
  partner_parker.unpark();
  partner.join();
  state.SetItemsProcessed(state.iterations());
}

// Every variant hands the value its thread computed back to the caller.
::std::string check_thread() {
  int vesk_seen = 0, std_seen = 0, pthread_seen = 0;
  vesk_seen = vesk::std::thread::spawn([] { return 42; }).join().unwrap();
  ::std::thread([&std_seen] { std_seen = 42; }).join();
  pthread_t thread;
  pthread_create(
      &thread, nullptr,
      [](void* out) -> void* {
        *static_cast<int*>(out) = 42;
        return nullptr;
      },
      &pthread_seen);
  pthread_join(thread, nullptr);
  if (vesk_seen != 42 || std_seen != 42 || pthread_seen != 42)
    return "spawned threads disagree: " + ::std::to_string(vesk_seen) + " " + ::std::to_string(std_seen) + " " +
           ::std::to_string(pthread_seen);
  return "";
}
[[maybe_unused]] const bool registered = register_check("thread", check_thread);

BENCHMARK(park_pingpong_vesk)->Name("park_pingpong/vesk")->UseRealTime();
BENCHMARK(park_pingpong_condvar)->Name("park_pingpong/condvar")->UseRealTime();
BENCHMARK(park_pingpong_futex)->Name("park_pingpong/futex")->UseRealTime();

} // namespace
} // namespace vesk::bench

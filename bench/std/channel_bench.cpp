// The channels against the channel a C++ program would write by hand: a
// std::deque under std::mutex with a std::condition_variable.
//
// - channel_ping_pong: the benchmark thread sends a message to a partner
//   thread over one channel and waits for the reply on another; one
//   iteration is one round trip (two messages, two wake-ups).
// - channel_stream: a producer thread sends 4096 messages that the
//   benchmark thread receives; one item is one message.
// The support headers write the C++ standard library as `std::`, so they
// come before anything that declares the library's own std layer.
#include "support/check.h"

#include "std/src/sync/mpsc/channel.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vesk::bench {
namespace {

// The peer: an unbounded queue, a closed flag, one condition variable for
// the receiver, waking it only when it sleeps (as ours does).
template <class T> class StdChannel {
public:
  void send(T value) {
    bool wake;
    {
      ::std::lock_guard<::std::mutex> guard(mutex_);
      queue_.push_back(::std::move(value));
      wake = sleeping_ > 0;
    }
    if (wake) ready_.notify_one();
  }
  // False once closed and empty.
  bool recv(T& out) {
    ::std::unique_lock<::std::mutex> guard(mutex_);
    while (queue_.empty()) {
      if (closed_) return false;
      ++sleeping_;
      ready_.wait(guard);
      --sleeping_;
    }
    out = ::std::move(queue_.front());
    queue_.pop_front();
    return true;
  }
  void close() {
    {
      ::std::lock_guard<::std::mutex> guard(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

private:
  ::std::mutex mutex_;
  ::std::condition_variable ready_;
  ::std::deque<T> queue_;
  int sleeping_ = 0;
  bool closed_ = false;
};

void channel_ping_pong_vesk(benchmark::State& state) {
  auto [ping, ping_receiver] = vesk::std::sync::mpsc::channel<u64>();
  auto [pong, pong_receiver] = vesk::std::sync::mpsc::channel<u64>();
  ::std::thread partner([rx = ::std::move(ping_receiver), tx = ::std::move(pong)] {
    // Ends when the benchmark drops its sender.
    while (true) {
      auto message = rx.recv();
      if (message.is_err()) return;
      (void)tx.send(*message + 1);
    }
  });
  u64 value = 0;
  for (auto _ : state) {
    (void)ping.send(value);
    value = *pong_receiver.recv();
  }
  { auto done = ::std::move(ping); }
  partner.join();
  benchmark::DoNotOptimize(value);
  state.SetItemsProcessed(state.iterations());
}
void channel_ping_pong_std(benchmark::State& state) {
  StdChannel<u64> ping, pong;
  ::std::thread partner([&] {
    u64 message;
    while (ping.recv(message)) pong.send(message + 1);
  });
  u64 value = 0;
  for (auto _ : state) {
    ping.send(value);
    (void)pong.recv(value);
  }
  ping.close();
  partner.join();
  benchmark::DoNotOptimize(value);
  state.SetItemsProcessed(state.iterations());
}

constexpr u64 STREAM_LENGTH = 4096;

void channel_stream_vesk(benchmark::State& state) {
  u64 sum = 0;
  for (auto _ : state) {
    auto [sender, receiver] = vesk::std::sync::mpsc::channel<u64>();
    ::std::thread producer([tx = ::std::move(sender)] {
      for (u64 i = 0; i < STREAM_LENGTH; ++i) (void)tx.send(i);
    });
    while (true) {
      auto message = receiver.recv();
      if (message.is_err()) break;
      sum += *message;
    }
    producer.join();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(STREAM_LENGTH));
}
void channel_stream_std(benchmark::State& state) {
  u64 sum = 0;
  for (auto _ : state) {
    StdChannel<u64> channel;
    ::std::thread producer([&] {
      for (u64 i = 0; i < STREAM_LENGTH; ++i) channel.send(i);
      channel.close();
    });
    u64 message;
    while (channel.recv(message)) sum += message;
    producer.join();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(STREAM_LENGTH));
}

// Both variants deliver the same stream, in order, and end at the close.
::std::string check_channels() {
  auto [sender, receiver] = vesk::std::sync::mpsc::channel<u64>();
  StdChannel<u64> peer;
  for (u64 i = 0; i < 100; ++i) {
    (void)sender.send(i);
    peer.send(i);
  }
  { auto done = ::std::move(sender); }
  peer.close();
  for (u64 i = 0; i < 100; ++i) {
    auto ours = receiver.recv();
    u64 theirs = 0;
    if (ours.is_err() || !peer.recv(theirs)) return "a message went missing";
    if (*ours != i || theirs != i) return "a message arrived out of order";
  }
  u64 extra = 0;
  if (receiver.recv().is_ok() || peer.recv(extra)) return "a closed channel delivered a message";
  return "";
}

[[maybe_unused]] const bool registered = register_check("channels", check_channels);

} // namespace

BENCHMARK(channel_ping_pong_vesk)->Name("channel_ping_pong/vesk")->UseRealTime();
BENCHMARK(channel_ping_pong_std)->Name("channel_ping_pong/std_condition_variable")->UseRealTime();
BENCHMARK(channel_stream_vesk)->Name("channel_stream/vesk")->UseRealTime();
BENCHMARK(channel_stream_std)->Name("channel_stream/std_condition_variable")->UseRealTime();

} // namespace vesk::bench

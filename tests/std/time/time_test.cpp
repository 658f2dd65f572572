#include "std/src/sys/pal/unix/time.h"
#include "std/src/thread/sleep.h"
#include "std/src/time/instant.h"
#include "std/src/time/system_time.h"

#include "core/src/fmt/format_args.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;
using vesk::std::sys::pal::time::Timespec;
using vesk::std::time::Instant;
using vesk::std::time::SystemTime;
using vesk::std::time::SystemTimeError;
using vesk::std::time::UNIX_EPOCH;

namespace {

constexpr i64 I64_MAX = ::std::numeric_limits<i64>::max();
constexpr i64 I64_MIN = ::std::numeric_limits<i64>::min();

// Nanoseconds count forwards from the second even when the second is negative, so one nanosecond
// before zero is written as -1 and 999'999'999.
SystemTime system_time(i64 sec, u32 nsec) { return SystemTime::from_timespec(Timespec{sec, nsec}); }
Instant instant(i64 sec, u32 nsec) { return Instant::from_timespec(Timespec{sec, nsec}); }

::std::string message_of(void (*statement)()) { return vesk::testing::catch_panic(statement).message; }

TEST(Timespec, FromPartsRejectsImpossibleNanoseconds) {
  EXPECT_EQ(Timespec::from_parts(-3, 999'999'999).unwrap(), (Timespec{-3, 999'999'999}));
  // One past the largest valid count, one below zero, and the lowest i64. The low 32 bits of that
  // last value are zero, so narrowing to u32 before the range check would let it through as 0.
  for (const i64 nsec : {i64{1'000'000'000}, i64{-1}, I64_MIN}) {
    auto result = Timespec::from_parts(0, nsec);
    // An assertion rather than an expectation, because the next lines read the error, which exists
    // only if the parts were refused.
    ASSERT_TRUE(result.is_err()) << nsec;
    EXPECT_EQ(result.error().kind(), core::io::ErrorKind::InvalidData);
    EXPECT_EQ(vesk::testing::format(format_args<"{}">(result.error())), "invalid timestamp");
  }
}

TEST(Timespec, UnreadableClockPanicsWithTheOsError) {
  // The clock id -100 is expected to fail with error 22, EINVAL. Searching backwards from position
  // 0 can match only at the start, so this is a prefix test and leaves the rest of the error's
  // text unchecked.
  const vesk::testing::Caught caught = vesk::testing::catch_panic([] { (void)Timespec::now(-100); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(caught.message.rfind("called `Result::unwrap()` on an `Err` value: Os { code: 22, kind: InvalidInput", 0),
            0u)
      << caught.message;
}

// The Part's overflow table and the exact-arithmetic edges, for both
// clocks: checked gives none, saturating clamps, the operators panic.
TEST(SystemTime, ArithmeticAtTheEdges) {
  // Zero nanoseconds cannot give one up, so the subtraction borrows a second: 0 s and 0 ns becomes
  // -1 s and 999'999'999 ns.
  const SystemTime before_epoch = UNIX_EPOCH - Duration::NANOSECOND;
  EXPECT_EQ(before_epoch.as_timespec(), (Timespec{-1, 999'999'999}));

  // One nanosecond before the epoch minus 2^63 - 1 s still fits exactly;
  // 2^63 s does not.
  EXPECT_EQ(before_epoch.checked_sub(Duration::from_secs(I64_MAX)).unwrap().as_timespec(),
            (Timespec{I64_MIN, 999'999'999}));
  EXPECT_EQ((before_epoch - Duration::from_secs(I64_MAX)).as_timespec(), (Timespec{I64_MIN, 999'999'999}));
  // One more than the largest i64, though it fits the unsigned seconds of a Duration. Subtracting
  // it from -1 gives -2^63 - 1, one second below the lowest that a time can hold.
  const Duration two_to_63 = Duration::from_secs(u64{1} << 63);
  EXPECT_TRUE(before_epoch.checked_sub(two_to_63).is_none());
  EXPECT_EQ(before_epoch.saturating_sub(two_to_63), SystemTime::MIN);
  // message_of takes a plain function pointer, so the lambda may capture nothing and has to build
  // the time again instead of using before_epoch.
  EXPECT_EQ(message_of([] { (void)(UNIX_EPOCH - Duration::NANOSECOND - Duration::from_secs(u64{1} << 63)); }),
            "overflow when subtracting duration from `SystemTime`");

  // -1 s plus 2^63 s is the largest second; the nanoseconds' carry then
  // overflows.
  EXPECT_EQ(system_time(-1, 999'999'999).checked_add(two_to_63).unwrap(), SystemTime::MAX);
  EXPECT_TRUE(system_time(-1, 999'999'999).checked_add(two_to_63 + Duration::NANOSECOND).is_none());
  // The whole range is one Duration::MAX wide.
  EXPECT_EQ(SystemTime::MIN.checked_add(Duration::MAX).unwrap(), SystemTime::MAX);
  // The same width downwards: 2^63 - 1 less 2^64 - 1 seconds is -2^63, and the nanoseconds cancel
  // to 0.
  EXPECT_EQ(SystemTime::MAX.checked_sub(Duration::MAX).unwrap(), SystemTime::MIN);
  EXPECT_EQ(SystemTime::MAX.duration_since(SystemTime::MIN).value(), Duration::MAX);

  EXPECT_TRUE(SystemTime::MAX.checked_add(Duration::NANOSECOND).is_none());
  EXPECT_EQ(SystemTime::MAX.saturating_add(Duration::NANOSECOND), SystemTime::MAX);
  EXPECT_EQ(SystemTime::MAX.saturating_add(Duration::MAX), SystemTime::MAX);
  EXPECT_TRUE(SystemTime::MIN.checked_sub(Duration::NANOSECOND).is_none());
  EXPECT_EQ(SystemTime::MIN.saturating_sub(Duration::NANOSECOND), SystemTime::MIN);
  // Within range saturating_sub is exact: 5 s less 1 s and 1 ns borrows a second and leaves 3 s
  // and 999'999'999 ns, not a clamped value.
  EXPECT_EQ(system_time(5, 0).saturating_sub(Duration(1, 1)).as_timespec(), (Timespec{3, 999'999'999}));
  EXPECT_EQ(message_of([] { (void)(SystemTime::MAX + Duration::NANOSECOND); }),
            "overflow when adding duration to `SystemTime`");
  // The compound operator has to panic with the same message as the plain one.
  EXPECT_EQ(message_of([] {
              SystemTime t = SystemTime::MIN;
              t -= Duration::NANOSECOND;
            }),
            "overflow when subtracting duration from `SystemTime`");
  VESK_EXPECT_PANIC(SystemTime::MAX + Duration::SECOND, "overflow when adding duration to `SystemTime`");
}

TEST(Instant, ArithmeticAtTheEdges) {
  const Instant last = instant(I64_MAX, 999'999'999);
  const Instant first = instant(I64_MIN, 0);
  EXPECT_TRUE(last.checked_add(Duration::NANOSECOND).is_none());
  EXPECT_TRUE(first.checked_sub(Duration::NANOSECOND).is_none());
  // Fills the nanoseconds up to their maximum without a carry, so the largest second is still
  // usable.
  EXPECT_EQ(instant(I64_MAX, 0) + Duration(0, 999'999'999), last);
  EXPECT_EQ(first.checked_add(Duration::MAX).unwrap(), last);
  EXPECT_EQ(last - first, Duration::MAX);
  // 100 ns less 200 ns borrows a second: 2 - 1 - 1 leaves 0 s, and 1'000'000'100 - 200 leaves
  // 999'999'900 ns.
  EXPECT_EQ(instant(2, 100) - Duration(1, 200), instant(0, 999'999'900));
  EXPECT_EQ(message_of([] { (void)(instant(I64_MAX, 999'999'999) + Duration::NANOSECOND); }),
            "overflow when adding duration to instant");
  EXPECT_EQ(message_of([] { (void)(instant(I64_MIN, 0) - Duration::NANOSECOND); }),
            "overflow when subtracting duration from instant");
  // Here the seconds themselves overflow; in the addition above it was the carry out of the
  // nanoseconds.
  EXPECT_EQ(message_of([] {
              Instant i = instant(I64_MAX, 0);
              i += Duration::SECOND;
            }),
            "overflow when adding duration to instant");
  VESK_EXPECT_PANIC(instant(I64_MIN, 0) - Duration::SECOND, "overflow when subtracting duration from instant");
}

// With the operands reversed, the operator, duration_since and saturating_duration_since give
// zero, which looks the same as two equal instants. checked_duration_since tells them apart: none
// for a reversed pair, zero for an equal one.
TEST(Instant, DifferencesNeverFail) {
  const Instant early = instant(10, 900'000'000);
  const Instant late = instant(12, 100'000'000);
  EXPECT_EQ(late - early, Duration(1, 200'000'000));
  EXPECT_EQ(late.checked_duration_since(early).unwrap(), Duration(1, 200'000'000));
  EXPECT_EQ(early - late, Duration::ZERO);
  EXPECT_EQ(early.duration_since(late), Duration::ZERO);
  EXPECT_EQ(early.saturating_duration_since(late), Duration::ZERO);
  EXPECT_TRUE(early.checked_duration_since(late).is_none());
  EXPECT_EQ(early.checked_duration_since(early).unwrap(), Duration::ZERO);
}

TEST(Instant, IsMonotonic) {
  Instant previous = Instant::now();
  for (int i = 0; i < 10'000; ++i) {
    const Instant current = Instant::now();
    // Two readings in a row may be equal, so the clock is required not to go back rather than to
    // advance.
    ASSERT_GE(current, previous);
    previous = current;
  }
  // A reading in the future has no elapsed time yet.
  EXPECT_EQ((Instant::now() + Duration::from_secs(3600)).elapsed(), Duration::ZERO);
}

TEST(SystemTime, AgainstTheEpoch) {
  const SystemTime now = SystemTime::now();
  EXPECT_GT(now, UNIX_EPOCH);
  const Duration since = now.duration_since(UNIX_EPOCH).unwrap();
  // After 2020 and before 2200.
  EXPECT_GT(since.as_secs(), 1'577'836'800u);
  EXPECT_LT(since.as_secs(), 7'258'118'400u);
  EXPECT_EQ(UNIX_EPOCH + since, now);

  const auto backwards = UNIX_EPOCH.duration_since(now);
  ASSERT_TRUE(backwards.is_err());
  // The error carries the size of the gap as a positive duration, so a caller can still learn how
  // far apart the two times are.
  EXPECT_EQ(backwards.error().duration(), since);
  EXPECT_EQ(UNIX_EPOCH.saturating_duration_since(now), Duration::ZERO);
  EXPECT_TRUE(UNIX_EPOCH.elapsed().is_ok());
  const auto future = (now + Duration::from_secs(3600)).elapsed();
  ASSERT_TRUE(future.is_err());
  // The clock moves on between the first reading and elapsed(), so the gap is a little under 3600
  // s; the bound leaves 100 s of slack.
  EXPECT_GT(future.error().duration(), Duration::from_secs(3500));
}

TEST(Time, TextForms) {
  const SystemTimeError error(Duration(1, 500'000'000));
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(error)), "second time provided was later than self");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(error)), "SystemTimeError(1.5s)");
  // The debug form prints the two stored fields as they are, so a time just before the epoch shows
  // -1 and 999999999 rather than a small negative fraction.
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(system_time(-1, 999'999'999))),
            "SystemTime { tv_sec: -1, tv_nsec: 999999999 }");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(instant(12, 345))), "Instant { tv_sec: 12, tv_nsec: 345 }");
  EXPECT_EQ(vesk::testing::format(format_args<"{:#?}">(instant(1, 2))),
            "Instant {\n    tv_sec: 1,\n    tv_nsec: 2,\n}");
  EXPECT_EQ(vesk::testing::format(format_args<"{:?}">(Timespec{7, 8})), "Timespec { tv_sec: 7, tv_nsec: 8 }");
}

// A scripted clock_nanosleep: each call records its request and answers
// with the next result (and remainder) of the script.
struct Step {
  // Handed back as the return value, which is how clock_nanosleep reports an error; it does not
  // set errno.
  int result;
  struct timespec remainder;
};
struct Call {
  clockid_t clock;
  int flags;
  i64 sec;
  long nsec;
  // Whether the caller passed somewhere to write the unslept time; the absolute sleep is expected
  // to pass null.
  bool has_remainder;
};
::std::vector<Step> script;
::std::vector<Call> calls;

// The call is logged first, so the log's size less one is the index of the step to play. A call
// beyond the end of the script makes at() throw instead of reading past the vector.
int scripted_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remainder) {
  calls.push_back({clock, flags, request->tv_sec, request->tv_nsec, remainder != nullptr});
  const Step step = script.at(calls.size() - 1);
  if (remainder != nullptr) *remainder = step.remainder;
  return step.result;
}

// Clearing the log also restarts the script at its first step, since the position is taken from
// the log's size.
void run_script(::std::vector<Step> steps) {
  script = ::std::move(steps);
  calls.clear();
}

TEST(Sleep, RequestsAndInterruptions) {
  run_script({});
  vesk::std::thread::detail::sleep_with(Duration::ZERO, &scripted_nanosleep);
  EXPECT_TRUE(calls.empty());

  // One nanosecond is a real request, not an early return.
  run_script({{0, {}}});
  vesk::std::thread::detail::sleep_with(Duration::NANOSECOND, &scripted_nanosleep);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].clock, CLOCK_MONOTONIC);
  // Zero flags make the request a length of time rather than a deadline.
  EXPECT_EQ(calls[0].flags, 0);
  EXPECT_EQ(calls[0].sec, 0);
  EXPECT_EQ(calls[0].nsec, 1);

  // An interruption asks again for exactly what was left.
  run_script({{EINTR, {1, 5}}, {EINTR, {0, 7}}, {0, {}}});
  vesk::std::thread::detail::sleep_with(Duration(3, 9), &scripted_nanosleep);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].sec, 3);
  EXPECT_EQ(calls[0].nsec, 9);
  EXPECT_EQ(calls[1].sec, 1);
  EXPECT_EQ(calls[1].nsec, 5);
  EXPECT_EQ(calls[2].sec, 0);
  EXPECT_EQ(calls[2].nsec, 7);

  // More seconds than a request holds go in chunks of 2^63 - 1 s.
  run_script({{0, {}}, {0, {}}, {0, {}}});
  // The 2^64 - 1 seconds split into 2^63 - 1, 2^63 - 1 and 1. The nanoseconds go with the first
  // request alone, or they would be slept more than once.
  vesk::std::thread::detail::sleep_with(Duration::MAX, &scripted_nanosleep);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].sec, I64_MAX);
  EXPECT_EQ(calls[0].nsec, 999'999'999);
  EXPECT_EQ(calls[1].sec, I64_MAX);
  EXPECT_EQ(calls[1].nsec, 0);
  EXPECT_EQ(calls[2].sec, 1);
  EXPECT_EQ(calls[2].nsec, 0);
}

TEST(Sleep, OtherFailuresAreAssertionFailures) {
  run_script({{EINVAL, {}}});
  const vesk::testing::Caught sleep_failed =
      vesk::testing::catch_panic([] { vesk::std::thread::detail::sleep_with(Duration::SECOND, &scripted_nanosleep); });
  // The relative sleep accepts a failure only if it is EINTR, so the assertion compares 22
  // (EINVAL) with 4 (EINTR).
  EXPECT_EQ(sleep_failed.message, "assertion `left == right` failed\n  left: 22\n right: 4");

  // The interruption is retried without complaint; the second failure is then compared with 0,
  // unlike in the relative sleep.
  run_script({{EINTR, {}}, {EINVAL, {}}});
  const vesk::testing::Caught until_failed = vesk::testing::catch_panic(
      [] { vesk::std::thread::detail::sleep_until_with(instant(5, 6), &scripted_nanosleep); });
  EXPECT_EQ(until_failed.message, "assertion `left == right` failed: timespec is in range,\n"
                                  "                         clockid is valid and kernel should support it\n"
                                  "  left: 22\n right: 0");
  ASSERT_EQ(calls.size(), 2u);
  // A deadline does not shift when the sleep is interrupted, so the retry repeats the same
  // absolute time and needs no remainder.
  EXPECT_EQ(calls[1].flags, TIMER_ABSTIME);
  EXPECT_EQ(calls[1].sec, 5);
  EXPECT_EQ(calls[1].nsec, 6);
  EXPECT_FALSE(calls[1].has_remainder);
}

TEST(SleepUntil, DeadlinesBeforeTheClocksZeroReturnAtOnce) {
  run_script({});
  vesk::std::thread::detail::sleep_until_with(instant(-1, 999'999'999), &scripted_nanosleep);
  EXPECT_TRUE(calls.empty());
}

TEST(Sleep, WaitsAtLeastTheDuration) {
  const Duration wanted = Duration::from_millis(20);
  const Instant start = Instant::now();
  vesk::std::thread::sleep(wanted);
  // Only the lower bound is checked, because a sleep may overrun by however long the scheduler
  // takes.
  EXPECT_GE(start.elapsed(), wanted);

  const Instant ms_start = Instant::now();
  vesk::std::thread::sleep_ms(15);
  EXPECT_GE(ms_start.elapsed(), Duration::from_millis(15));

  const Instant one_start = Instant::now();
  vesk::std::thread::sleep(Duration::NANOSECOND);
  EXPECT_GT(one_start.elapsed(), Duration::ZERO);
}

TEST(SleepUntil, WaitsForTheDeadlineAndNotForAPastOne) {
  const Instant deadline = Instant::now() + Duration::from_millis(20);
  vesk::std::thread::sleep_until(deadline);
  EXPECT_GE(Instant::now(), deadline);

  const Instant start = Instant::now();
  vesk::std::thread::sleep_until(start - Duration::from_millis(50));
  // The bound is shorter than the 50 ms by which the deadline has passed, so sleeping for the size
  // of that gap would fail here.
  EXPECT_LT(start.elapsed(), Duration::from_millis(20));
}

::std::atomic<int> signals_seen{0};
// Runs inside a signal handler on the sleeping thread, so it does no more than bump an atomic
// counter.
void count_signal(int) { signals_seen.fetch_add(1); }

// Signals with a handler installed without SA_RESTART interrupt the sleep
// with EINTR over and over; it must still last its full time.
TEST(Sleep, OutlastsInterruptingSignals) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = &count_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  signals_seen = 0;

  // Taken before the sender starts, so that the signals go to the thread that sleeps and not to
  // the sender itself.
  const pthread_t sleeper = pthread_self();
  ::std::atomic<bool> done{false};
  ::std::thread sender([&] {
    while (!done.load()) {
      pthread_kill(sleeper, SIGUSR1);
      ::std::this_thread::sleep_for(::std::chrono::milliseconds(5));
    }
  });
  const Duration wanted = Duration::from_millis(150);
  const Instant start = Instant::now();
  vesk::std::thread::sleep(wanted);
  const Duration slept = start.elapsed();
  const Instant until_start = Instant::now();
  vesk::std::thread::sleep_until(until_start + wanted);
  const Instant until_end = Instant::now();
  // The sender loops until this is set, so joining first would never return. The old action comes
  // back only after the join; a signal sent later would otherwise meet it, and the default action
  // for SIGUSR1 ends the process.
  done = true;
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_GE(slept, wanted);
  EXPECT_GE(until_end - until_start, wanted);
  // Two sleeps of 150 ms with a signal about every 5 ms leave room for dozens. Requiring at least
  // three shows that the sleeps really were interrupted repeatedly, without depending on exact
  // timing.
  EXPECT_GT(signals_seen.load(), 2);
}

} // namespace

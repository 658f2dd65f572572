// The system random source on this kernel, and on kernels fabricated
// through the random source's system-call table: without getrandom,
// refusing GRND_INSECURE, with the pool not ready, interrupted, failing.

#include "core/src/random/empty_range.h"
#include "std/src/random/random.h"
#include "std/src/sys/random/linux.h"
#include "support/panic.h"
#include "support/report.h"

#include "alloc/src/fmt/format.h"
#include "core/src/fmt/format_args.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace random = vesk::std::random;
namespace sysrandom = vesk::std::sys::random;
using vesk::SliceMut;
using vesk::u8;

// An empty range counts as all zero, so callers must pass a length above 0 for the answer to mean
// anything.
bool all_zero(const u8* bytes, size_t length) {
  return std::all_of(bytes, bytes + length, [](u8 b) { return b == 0; });
}

TEST(Random, ThisKernelFillsBuffers) {
  u8 bytes[64] = {};
  random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes));
  // The buffer starts zeroed, so all zeroes would mean nothing was written; 64 random bytes come
  // out that way by chance once in 2^512.
  EXPECT_FALSE(all_zero(bytes, sizeof bytes));
  const random::HashKeys a = random::hashmap_random_keys(), b = random::hashmap_random_keys();
  // Only a match of both halves counts as a repeat, which keeps a chance collision out of reach.
  EXPECT_FALSE(a.k0 == b.k0 && a.k1 == b.k1);
  // An empty buffer is no call at all.
  random::SystemRng::fill_bytes(SliceMut<u8>(bytes, 0));
}

TEST(Random, EachThreadDrawsOnePairAndEveryStateDiffers) {
  const random::RandomState first = random::RandomState::make(), second = random::RandomState::make();
  // States on one thread share a single random pair: k0 steps by one for each state and k1 stays,
  // so no two need a fresh draw to differ.
  EXPECT_EQ(second.k0(), first.k0() + 1);
  EXPECT_EQ(second.k1(), first.k1());
  // Starts equal to the first k1, so the inequality below fails if the thread never stores its
  // own.
  vesk::u64 other_k1 = first.k1();
  std::thread([&] { other_k1 = random::RandomState::make().k1(); }).join();
  EXPECT_NE(other_k1, first.k1());
  const vesk::alloc::string::String text = vesk::format(vesk::format_args<"{:?}">(first));
  EXPECT_EQ(std::string(text.as_str().char_data(), text.len()), "RandomState { .. }");
}

// A kernel whose getrandom answers from a script: 0 fills up to `chunk`
// bytes, anything else fails with that errno. The files are real, so the
// fallbacks read the real devices; every path opened is recorded.
struct FakeKernel {
  // Consumed from the front, one entry per getrandom call; once it is empty every further call
  // succeeds.
  static inline std::deque<int> script;
  // One entry per getrandom call, failed ones included, so its size is also the number of calls.
  static inline std::vector<unsigned> flags;
  static inline std::vector<std::string> opened;
  // Larger than any buffer here, so a call fills the whole request unless a test lowers it.
  static inline size_t chunk = 1 << 20;
  static inline int polls = 0;
  static inline bool device_at_eof = false;
  static inline int open_failures = 0; // opens that fail with EMFILE first

  static ssize_t getrandom(void* buffer, size_t length, unsigned f) {
    flags.push_back(f);
    const int error = script.empty() ? 0 : script.front();
    if (!script.empty()) script.pop_front();
    if (error != 0) {
      errno = error;
      return -1;
    }
    const size_t count = std::min(length, chunk);
    // A fixed pattern rather than random bytes, so a test can tell exactly which bytes getrandom
    // wrote.
    std::memset(buffer, 0xab, count);
    return static_cast<ssize_t>(count);
  }
  static int open(const char* path, int f) {
    // Recorded before the scripted failure is considered, so failed opens appear in the list too.
    opened.emplace_back(path);
    if (open_failures > 0) {
      --open_failures;
      errno = EMFILE;
      return -1;
    }
    return ::open(path, f);
  }
  static int poll(struct pollfd* fds, nfds_t count, int timeout) {
    ++polls;
    return ::poll(fds, count, timeout);
  }
  // A read of 0 bytes is how a device reports its end; no errno goes with it.
  static ssize_t read(int fd, void* buffer, size_t length) { return device_at_eof ? 0 : ::read(fd, buffer, length); }
  static int close(int fd) { return ::close(fd); }

  static constexpr sysrandom::RandomSyscalls TABLE{&getrandom, &open, &poll, &read, &close};
};

class FabricatedKernel : public ::testing::Test {
protected:
  // The fake's state is static and outlives each test, so every field is put back before the table
  // is installed.
  void SetUp() override {
    FakeKernel::script.clear();
    FakeKernel::flags.clear();
    FakeKernel::opened.clear();
    FakeKernel::chunk = 1 << 20;
    FakeKernel::polls = 0;
    FakeKernel::device_at_eof = false;
    FakeKernel::open_failures = 0;
    saved_ = sysrandom::replace_random_syscalls(&FakeKernel::TABLE);
    // What the source has learned, such as getrandom being absent, lasts for the whole process;
    // without this a test would begin with the previous one's conclusions.
    sysrandom::detail::reset_for_tests();
  }
  void TearDown() override {
    // Clears what was learned from the fake, so that later tests on the real kernel do not start
    // in a fallback.
    sysrandom::detail::reset_for_tests();
    sysrandom::replace_random_syscalls(saved_);
  }
  const sysrandom::RandomSyscalls* saved_ = nullptr;
};

using vesk::core::sync::atomic::Ordering;

TEST_F(FabricatedKernel, WithoutGetrandomHashKeysReadTheDeviceWithoutWaiting) {
  // ENOSYS is scripted once only: a second getrandom call would succeed and show up in the flags.
  FakeKernel::script = {ENOSYS};
  (void)random::hashmap_random_keys();
  EXPECT_FALSE(sysrandom::GETRANDOM_AVAILABLE.load(Ordering::Relaxed));
  EXPECT_EQ(FakeKernel::opened, std::vector<std::string>{"/dev/urandom"});
  EXPECT_EQ(FakeKernel::polls, 0);

  // The secure generator waits for "/dev/random" once, then reads the
  // device that stays open; getrandom is never asked again.
  u8 bytes[32];
  random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes));
  random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes));
  EXPECT_EQ(FakeKernel::opened, (std::vector<std::string>{"/dev/urandom", "/dev/random"}));
  EXPECT_EQ(FakeKernel::polls, 1);
  // Three requests were made, but only the first reached getrandom; its ENOSYS was remembered.
  EXPECT_EQ(FakeKernel::flags.size(), 1u);
}

TEST_F(FabricatedKernel, ForbiddenGetrandomFallsBackForGood) {
  FakeKernel::script = {EPERM};
  u8 bytes[16];
  random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes));
  // Flags of 0 ask getrandom to block until the pool is ready, which is what the secure generator
  // needs.
  EXPECT_EQ(FakeKernel::flags, std::vector<unsigned>{0});
  EXPECT_FALSE(sysrandom::GETRANDOM_AVAILABLE.load(Ordering::Relaxed));
  EXPECT_EQ(FakeKernel::polls, 1);
}

TEST_F(FabricatedKernel, RefusedInsecureFlagRetriesNonblockingThenFallsBackWhenThePoolIsNotReady) {
  // EINVAL answers the GRND_INSECURE attempt and EAGAIN the GRND_NONBLOCK retry.
  FakeKernel::script = {EINVAL, EAGAIN};
  (void)random::hashmap_random_keys();
  EXPECT_EQ(FakeKernel::flags, (std::vector<unsigned>{sysrandom::GRND_INSECURE, sysrandom::GRND_NONBLOCK}));
  EXPECT_FALSE(sysrandom::GRND_INSECURE_AVAILABLE.load(Ordering::Relaxed));
  // EAGAIN speaks of the pool at this moment, not of the call, so getrandom stays in use for later
  // requests.
  EXPECT_TRUE(sysrandom::GETRANDOM_AVAILABLE.load(Ordering::Relaxed));
  EXPECT_EQ(FakeKernel::opened, std::vector<std::string>{"/dev/urandom"});
  // The next keys go straight to GRND_NONBLOCK.
  (void)random::hashmap_random_keys();
  EXPECT_EQ(FakeKernel::flags.back(), sysrandom::GRND_NONBLOCK);
}

TEST_F(FabricatedKernel, InterruptionsAndShortReadsStillFillTheWholeBuffer) {
  // With a chunk of 5 the 16 bytes arrive as 5, 5, 5 and 1: the first 5 between the two
  // interruptions, the rest after the script has run out.
  FakeKernel::script = {EINTR, 0, EINTR};
  FakeKernel::chunk = 5;
  u8 bytes[16] = {};
  random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes));
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof bytes, [](u8 b) { return b == 0xab; }));
  EXPECT_TRUE(FakeKernel::opened.empty());
}

TEST_F(FabricatedKernel, EveryOtherFailurePanics) {
  FakeKernel::script = {EFAULT};
  // Errno 14 is EFAULT and flags 4 is GRND_INSECURE, the first thing the hash keys ask for.
  VESK_EXPECT_PANIC((void)random::hashmap_random_keys(), "failed to generate random data: errno=14, flags=4");
  // EAGAIN while blocking is not a reason to fall back.
  FakeKernel::script = {EAGAIN};
  u8 bytes[8];
  // The hash keys treat EAGAIN as a pool that is not ready, but with flags 0 the call should have
  // waited, so here it is an error.
  VESK_EXPECT_PANIC(random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes)),
                    "failed to generate random data: errno=11, flags=0");
}

TEST_F(FabricatedKernel, ADeviceAtItsEndPanicsInsteadOfReturningShort) {
  FakeKernel::script = {ENOSYS};
  // The device still opens normally; only its reads come back empty.
  FakeKernel::device_at_eof = true;
  VESK_EXPECT_PANIC((void)random::hashmap_random_keys(),
                    "failed to generate random data: .*UnexpectedEof.*failed to fill whole buffer");
}

TEST_F(FabricatedKernel, AFailedOpenOfTheDeviceIsTriedAgainAtTheNextNeed) {
  FakeKernel::script = {ENOSYS};
  FakeKernel::open_failures = 1;
  VESK_EXPECT_PANIC((void)random::hashmap_random_keys(),
                    "failed to generate random data: Os \\{ code: 24, kind: TooManyOpenFiles");
  (void)random::hashmap_random_keys();
  (void)random::hashmap_random_keys();
  // Three draws make two opens: the failed one is not remembered, and the second draw's descriptor
  // serves the third.
  EXPECT_EQ(FakeKernel::opened, (std::vector<std::string>{"/dev/urandom", "/dev/urandom"}))
      << "opened again after the failure, then kept open";
}

TEST(Random, AnEmptyRangeCannotBeSampled) {
  // The call sits in a lambda so that it panics when the case is run, not while the table is being
  // built.
  const vesk::testing::ReportCase cases[] = {
      {__LINE__, [] { vesk::core::random::empty_range(vesk::Location::caller()); },
       "cannot sample from an empty distribution"},
  };
  VESK_EXPECT_REPORTS(cases);
}

} // namespace

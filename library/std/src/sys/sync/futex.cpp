#include "std/src/sys/sync/futex.h"

#include "std/src/sys/pal/unix/cvt.h"
#include "std/src/sys/pal/unix/time.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::std::sys::sync::futex {

namespace {

// The kernel reads the word; the atomic has the layout of a plain u32.
static_assert(sizeof(Futex) == sizeof(u32));
static_assert(alignof(Futex) == alignof(u32));

u32* word_address(const Futex* word) { return reinterpret_cast<u32*>(const_cast<Futex*>(word)); }

long call(u32* word, int operation, u32 value, const struct timespec* timeout, u32 value3) {
  return FUTEX_SYSCALL.load(::vesk::core::sync::atomic::memory_order_relaxed)(word, operation, value, timeout, nullptr,
                                                                              value3);
}

} // namespace

long glibc_futex(u32* word, int operation, u32 value, const struct timespec* timeout, u32* word2, u32 value3) {
  return ::syscall(SYS_futex, word, operation, value, timeout, word2, value3);
}

::vesk::core::sync::atomic::Atomic<FutexSyscall> FUTEX_SYSCALL{&glibc_futex};

FutexSyscall replace_futex_syscall(FutexSyscall call_fn) {
  return FUTEX_SYSCALL.exchange(call_fn, ::vesk::core::sync::atomic::memory_order_acq_rel);
}

bool futex_wait(const Futex* word, u32 expected, Option<Duration> timeout) {
  // The deadline is computed once, before the loop: an interrupted wait
  // resumes with the same absolute time.
  Option<struct timespec> deadline;
  if (timeout.is_some()) {
    const Option<pal::time::Timespec> end = pal::time::Timespec::now(CLOCK_MONOTONIC).checked_add_duration(*timeout);
    if (end.is_some()) deadline = end->to_timespec();
  }
  while (true) {
    // The kernel compares too; this load only saves a call when the word
    // already moved on.
    if (word->load(::vesk::core::sync::atomic::memory_order_relaxed) != expected) return true;
    const struct timespec* limit = deadline.is_some() ? &*deadline : nullptr;
    // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC (no
    // FUTEX_CLOCK_REALTIME), unlike FUTEX_WAIT's relative one.
    const auto result = pal::cvt(
        call(word_address(word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected, limit, FUTEX_BITSET_MATCH_ANY));
    if (result.is_ok()) return true;
    const Option<i32> code = result.error().raw_os_error();
    if (code.is_some() && *code == EINTR) continue;
    return !(code.is_some() && *code == ETIMEDOUT);
  }
}

bool futex_wake(const Futex* word) {
  const auto result = pal::cvt(call(word_address(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr, 0));
  return result.is_ok() && result.value() > 0;
}

void futex_wake_all(const Futex* word) {
  (void)call(word_address(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 2147483647u, nullptr, 0);
}

} // namespace vesk::std::sys::sync::futex

// A futex call that counts what passes through it and can fail on demand,
// installed for the lifetime of a FutexFake.
#pragma once

#include "std/src/sys/sync/futex.h"

#include <errno.h>
#include <linux/futex.h>

#include <atomic>

namespace vesk::testing {

class FutexFake {
public:
  FutexFake() { previous_ = std::sys::sync::futex::replace_futex_syscall(&call); }
  ~FutexFake() { (void)std::sys::sync::futex::replace_futex_syscall(previous_); }
  FutexFake(const FutexFake&) = delete;
  FutexFake& operator=(const FutexFake&) = delete;

  static inline ::std::atomic<int> waits{0};
  static inline ::std::atomic<int> wakes{0};
  // The next `fail_waits` waits fail with `fail_errno` instead of sleeping.
  static inline ::std::atomic<int> fail_waits{0};
  static inline int fail_errno = 0;
  // The deadline of each failed wait, and whether there was one.
  static inline struct timespec deadlines[8];
  static inline bool had_deadline[8];
  static inline int failed = 0;

  static void reset() {
    waits = 0;
    wakes = 0;
    fail_waits = 0;
    failed = 0;
  }

private:
  static long call(u32* word, int operation, u32 value, const struct timespec* timeout, u32* word2, u32 value3) {
    if ((operation & FUTEX_CMD_MASK) == FUTEX_WAKE) {
      ++wakes;
    } else {
      ++waits;
      if (fail_waits > 0) {
        --fail_waits;
        if (failed < 8) {
          had_deadline[failed] = timeout != nullptr;
          if (timeout != nullptr) deadlines[failed] = *timeout;
          ++failed;
        }
        errno = fail_errno;
        return -1;
      }
    }
    return std::sys::sync::futex::glibc_futex(word, operation, value, timeout, word2, value3);
  }

  std::sys::sync::futex::FutexSyscall previous_;
};

} // namespace vesk::testing

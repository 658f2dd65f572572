// The system random source: fills byte buffers from the kernel.
//
// `getrandom(buffer, nonblocking)` fills the whole buffer or panics; it
// never returns an error. With `nonblocking` (hash keys) the bytes may come
// before the kernel's entropy pool is initialised and the call never waits
// for it; without it (the secure generator) the call returns only once the
// pool is ready.
//
// The source is the getrandom system call (glibc's function when it has
// one, looked up at run time, else the raw system call), with the flags
// GRND_INSECURE for non-blocking reads (GRND_NONBLOCK where the kernel
// refuses it). When the call is missing or forbidden (ENOSYS, EPERM), or a
// non-blocking read finds the pool not ready (EAGAIN under GRND_NONBLOCK),
// the bytes come from "/dev/urandom", opened once and kept open; a blocking
// caller first waits, once per process, until "/dev/random" is readable.
// What was learned about the kernel is kept in flags that only ever go one
// way, so a race between threads only repeats a probe.
//
// The panics: "failed to generate random data: errno={}, flags={}",
// "failed to open /dev/random: {error:?}", "poll(\"/dev/random\") failed:
// {error:?}", a failed equality assertion on the poll events, and "failed
// to generate random data: {error:?}" for the device file.
//
// Every call goes through the table `RANDOM_SYSCALLS`, the seam through
// which tests make the kernel refuse.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "core/src/sync/atomic.h"

#include <poll.h>
#include <sys/types.h>

namespace vesk::std::sys::random {

// The raw calls: a result of -1 sets errno, as glibc's do.
struct RandomSyscalls {
  ssize_t (*getrandom)(void* buffer, size_t length, unsigned flags);
  int (*open)(const char* path, int flags);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
  ssize_t (*read)(int fd, void* buffer, size_t length);
  int (*close)(int fd);
};

inline constexpr unsigned GRND_NONBLOCK = 1;
inline constexpr unsigned GRND_INSECURE = 4;

[[gnu::visibility("default")]] extern const RandomSyscalls SYSTEM_RANDOM_SYSCALLS;
// Installs `table` (null means SYSTEM_RANDOM_SYSCALLS) and returns the one
// it replaces.
[[gnu::visibility("default")]] const RandomSyscalls* replace_random_syscalls(const RandomSyscalls* table);

// What the library has learned about the kernel. The first two only go
// from true to false, URANDOM_READY only from false to true.
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> GETRANDOM_AVAILABLE;
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> GRND_INSECURE_AVAILABLE;
[[gnu::visibility("default")]] extern core::sync::atomic::Atomic<bool> URANDOM_READY;

[[gnu::visibility("default")]] void getrandom(SliceMut<u8> buffer, bool nonblocking);

namespace detail {
// Puts the flags and the device back as at start-up, closing the device:
// for tests that fabricate kernels one after another.
[[gnu::visibility("default")]] void reset_for_tests();
} // namespace detail

} // namespace vesk::std::sys::random

/*
 * Fills a buffer in a loop around the getrandom call and switches to the device files when an
 * error code says the call cannot serve. Each kernel call goes through the table behind `calls()`,
 * so swapping that one pointer redirects the normal path and the fallback together. The
 * availability flags and the descriptor in DEVICE are process-wide: a refusal met by one thread
 * spares later calls the same probe. On the fallback path a blocking request passes
 * `wait_for_pool` before `read_device` runs.
 */
#include "std/src/sys/random/linux.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/io/error/error.h"
#include "core/src/panicking/assert_failed.h"
#include "core/src/panicking/panicking.h"
#include "core/src/result/unwrap_failed.h"
#include "std/src/sync/once_lock.h"
#include "std/src/sys/pal/unix/cvt.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::std::sys::random {

using core::sync::atomic::Atomic;
using core::sync::atomic::Ordering;

namespace {

using GetrandomFn = ssize_t (*)(void*, size_t, unsigned);

// glibc's getrandom when this glibc has it (looked up once), else the raw
// system call.
ssize_t raw_getrandom(void* buffer, size_t length, unsigned flags) {
  static constinit Atomic<void*> GLIBC_GETRANDOM{nullptr};
  static constinit Atomic<bool> LOOKED_UP{false};
  // The separate flag tells "not looked up yet" from "looked up and absent", since a null pointer
  // is a valid outcome. Its release store comes after the pointer's, so a thread that sees true
  // also sees the pointer. Threads racing here just repeat the lookup.
  if (!LOOKED_UP.load(Ordering::Acquire)) [[unlikely]] {
    GLIBC_GETRANDOM.store(::dlsym(RTLD_DEFAULT, "getrandom"), Ordering::Relaxed);
    LOOKED_UP.store(true, Ordering::Release);
  }
  if (void* function = GLIBC_GETRANDOM.load(Ordering::Relaxed))
    return reinterpret_cast<GetrandomFn>(function)(buffer, length, flags);
  return ::syscall(SYS_getrandom, buffer, length, flags);
}

// ::open is variadic, so its address does not fit the table's two-argument pointer type.
int raw_open(const char* path, int flags) { return ::open(path, flags); }

constinit Atomic<const RandomSyscalls*> RANDOM_SYSCALLS{&SYSTEM_RANDOM_SYSCALLS};
const RandomSyscalls& calls() { return *RANDOM_SYSCALLS.load(Ordering::Relaxed); }

// The open "/dev/urandom", from its first need on. A failed open leaves it
// empty, and the next need tries again.
constinit std::sync::OnceLock<int> DEVICE;

[[noreturn]] void fail_with(core::str::Str message, const core::io::Error& error) {
  core::result::unwrap_failed(message, &error, &core::fmt::erased_fmt<core::fmt::Debug, core::io::Error>,
                              core::panic::Location::caller());
}

// An error without an OS code becomes 0, which matches none of the codes `getrandom` tests and so
// ends in its panic.
i32 errno_of(const core::io::Error& error) { return error.raw_os_error().unwrap_or(0); }

// Waits, once per process, until "/dev/random" is readable: then the
// kernel's pool is initialised and "/dev/urandom" gives secure bytes.
void wait_for_pool() {
  if (URANDOM_READY.load(Ordering::Relaxed)) return;
  auto opened = pal::cvt(calls().open("/dev/random", O_RDONLY | O_CLOEXEC));
  if (opened.is_err()) fail_with("failed to open /dev/random", opened.error());
  const int fd = opened.value();
  struct pollfd request {
    fd, POLLIN, 0
  };
  // The timeout of -1 means no limit: early in boot this may block for long.
  auto polled = pal::cvt_r([&] { return calls().poll(&request, 1, -1); });
  if (polled.is_err()) fail_with("poll(\"/dev/random\") failed", polled.error());
  if (polled.value() != 1) {
    const core::io::Error error(core::io::ErrorKind::Other);
    fail_with("poll(\"/dev/random\") failed", error);
  }
  const short events = request.revents;
  const short expected = POLLIN;
  // The comparison is exact: POLLIN together with another bit, such as POLLERR, also panics.
  if (events != expected) core::panicking::assert_failed(core::panicking::AssertKind::Eq, events, expected, nullptr);
  // Set only after a successful poll. Threads that arrive earlier each poll a descriptor of their
  // own.
  URANDOM_READY.store(true, Ordering::Relaxed);
  (void)calls().close(fd);
}

// The device, opened on first need (exactly once, however many threads
// need it at the same time) and kept open.
core::io::Result<int> device() {
  core::io::Result<int*> fd = DEVICE.get_or_try_init(
      []() -> core::io::Result<int> { return pal::cvt(calls().open("/dev/urandom", O_RDONLY | O_CLOEXEC)); });
  if (fd.is_err()) return Err(fd.release_error());
  return Ok(*fd.value());
}

core::io::Result<void> read_device(SliceMut<u8> buffer) {
  const int fd = VESK_TRY(device());
  usize filled = 0;
  while (filled < buffer.len()) {
    const ssize_t count =
        VESK_TRY(pal::cvt_r([&] { return calls().read(fd, buffer.data() + filled, buffer.len() - filled); }));
    // Zero bytes means end of file; without this return the loop would never advance.
    if (count == 0) return Err(core::io::Error::from_static_message(core::io::READ_EXACT_EOF));
    filled += static_cast<usize>(count);
  }
  return Ok();
}

void file_fallback(SliceMut<u8> buffer, bool nonblocking) {
  // The wait must come before the read, because "/dev/urandom" itself does not block while the
  // pool is uninitialised.
  if (!nonblocking) wait_for_pool();
  auto read = read_device(buffer);
  if (read.is_err()) fail_with("failed to generate random data", read.error());
}

} // namespace

constinit const RandomSyscalls SYSTEM_RANDOM_SYSCALLS{&raw_getrandom, &raw_open, &::poll, &::read, &::close};

constinit Atomic<bool> GETRANDOM_AVAILABLE{true};
constinit Atomic<bool> GRND_INSECURE_AVAILABLE{true};
constinit Atomic<bool> URANDOM_READY{false};

const RandomSyscalls* replace_random_syscalls(const RandomSyscalls* table) {
  // Only the pointer is kept, so `table` must stay alive for as long as it is installed.
  return RANDOM_SYSCALLS.swap(table != nullptr ? table : &SYSTEM_RANDOM_SYSCALLS, Ordering::AcqRel);
}

void getrandom(SliceMut<u8> buffer, bool nonblocking) {
  if (!GETRANDOM_AVAILABLE.load(Ordering::Relaxed)) return file_fallback(buffer, nonblocking);
  usize filled = 0;
  while (filled < buffer.len()) {
    // Chosen anew on each pass, so the retry after a refused GRND_INSECURE goes out with
    // GRND_NONBLOCK.
    const unsigned flags = !nonblocking                                      ? 0
                           : GRND_INSECURE_AVAILABLE.load(Ordering::Relaxed) ? GRND_INSECURE
                                                                             : GRND_NONBLOCK;
    const auto result = pal::cvt(calls().getrandom(buffer.data() + filled, buffer.len() - filled, flags));
    if (result.is_ok()) {
      // The kernel may deliver less than asked: if 256 of 300 bytes arrive, the next pass asks for
      // 44 at offset 256.
      filled += static_cast<usize>(result.value());
      continue;
    }
    const i32 code = errno_of(result.error());
    if (code == EPERM || code == ENOSYS) {
      GETRANDOM_AVAILABLE.store(false, Ordering::Relaxed);
      // Only the unfilled tail goes to the device; bytes already delivered are kept.
      return file_fallback(buffer.subslice(filled, buffer.len()), nonblocking);
    }
    if (code == EINTR) continue;
    // GETRANDOM_AVAILABLE stays true here: the pool is merely not ready yet, and a later call may
    // succeed.
    if (code == EAGAIN && flags == GRND_NONBLOCK)
      return file_fallback(buffer.subslice(filled, buffer.len()), nonblocking);
    // EINVAL counts as a refused flag only if GRND_INSECURE was sent; with other flags it reaches
    // the panic below.
    if (code == EINVAL && flags == GRND_INSECURE) {
      GRND_INSECURE_AVAILABLE.store(false, Ordering::Relaxed);
      continue;
    }
    core::panicking::panic_fmt(format_args<"failed to generate random data: errno={}, flags={}">(code, flags),
                               core::panic::Location::caller());
  }
}

namespace detail {

void reset_for_tests() {
  GETRANDOM_AVAILABLE.store(true, Ordering::Relaxed);
  GRND_INSECURE_AVAILABLE.store(true, Ordering::Relaxed);
  URANDOM_READY.store(false, Ordering::Relaxed);
  // The tests run one at a time here: nothing else uses the lock while it
  // is made anew.
  const Option<int&> fd = DEVICE.get();
  // An int does not close itself, so the descriptor is closed by hand, through the table installed
  // at this moment, and before the lock holding it is destroyed.
  if (fd.is_some()) (void)calls().close(*fd);
  DEVICE.~OnceLock();
  ::new (&DEVICE) std::sync::OnceLock<int>();
}

} // namespace detail

} // namespace vesk::std::sys::random

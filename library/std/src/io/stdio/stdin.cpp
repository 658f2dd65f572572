/*
 * Builds the shared buffered reader on first request and hands out handles that point at it.
 * Handles share one reader, so bytes read ahead through one are there for the next.
 */
#include "std/src/io/stdio/stdin.h"

#include "core/src/fmt/builders.h"
#include "core/src/mem/manually_drop.h"
#include "std/src/sync/once_lock.h"
#include "std/src/sys/io/copy_endpoints.h"
#include "std/src/sys/stdio/unix.h"

#include <utility>

namespace vesk::std::io {

namespace {
constinit sync::OnceLock<core::mem::ManuallyDrop<StdinInner>> INSTANCE;
} // namespace

Stdin stdin() {
  // The handle keeps a plain pointer, which stays valid because ManuallyDrop suppresses the
  // destructor at exit.
  return Stdin(*INSTANCE.get_or_init(
      [] { return core::mem::ManuallyDrop<StdinInner>(sys::stdio::STDIN_BUF_SIZE, StdinRaw()); }));
}

StdinLock Stdin::lock() const {
  auto locked = inner_->lock();
  // A reader left mid-operation by a panic is still a valid reader.
  return StdinLock(locked.is_ok() ? locked.release_value() : locked.release_error().into_inner());
}

core::io::Result<os::fd::OwnedFd> StdinLock::take_fd() {
  os::fd::OwnedFd null = VESK_TRY(sys::stdio::open_dev_null());
  os::fd::OwnedFd detached = VESK_TRY(sys::stdio::duplicate_standard(0));
  // Comes after the duplication, since this takes the old file off descriptor 0. Once the buffered
  // bytes are used up, reads reach the null device and report end of input.
  VESK_TRY(sys::stdio::replace_standard(0, ::std::move(null)));
  return Ok(::std::move(detached));
}

sys::io::kernel_copy::CopyEndpoints StdinLock::properties() const { return sys::io::kernel_copy::fd_properties(0); }

} // namespace vesk::std::io

namespace vesk::core::fmt {

Result Debug<std::io::Stdin>::fmt(const std::io::Stdin&, Formatter& f) {
  return f.debug_struct("Stdin").finish_non_exhaustive();
}
Result Debug<std::io::StdinLock>::fmt(const std::io::StdinLock&, Formatter& f) {
  return f.debug_struct("StdinLock").finish_non_exhaustive();
}

} // namespace vesk::core::fmt

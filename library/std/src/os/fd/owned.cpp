#include "std/src/os/fd/owned.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/fd/syscalls.h"

namespace vesk::std::os::fd {

namespace {
[[noreturn, gnu::cold]] void minus_one(const core::panic::Location& at) { core::option::expect_failed("fd != -1", at); }
} // namespace

BorrowedFd BorrowedFd::borrow_raw(RawFd fd, core::panic::Location at) {
  if (fd == -1) [[unlikely]]
    minus_one(at);
  return BorrowedFd(fd);
}

core::io::Result<OwnedFd> BorrowedFd::try_clone_to_owned() const {
  // 3 as the lowest number keeps a copy off the standard descriptors, so
  // closing 0, 1 or 2 later never turns the copy into one of them.
  const int copy = VESK_TRY(sys::fd::duplicate_cloexec(fd, 3));
  return Ok(OwnedFd(copy));
}

OwnedFd OwnedFd::from_raw_fd(RawFd fd, core::panic::Location at) {
  if (fd == -1) [[unlikely]]
    minus_one(at);
  return OwnedFd(fd);
}

OwnedFd::~OwnedFd() {
  if (fd != -1) sys::fd::close(fd);
}

} // namespace vesk::std::os::fd

namespace vesk::core::fmt {

Result Debug<std::os::fd::OwnedFd>::fmt(const std::os::fd::OwnedFd& fd, Formatter& f) {
  return f.debug_struct_field1_finish("OwnedFd", "fd", DebugRef(fd.as_raw_fd()));
}

Result Debug<std::os::fd::BorrowedFd>::fmt(const std::os::fd::BorrowedFd& fd, Formatter& f) {
  return f.debug_struct_field1_finish("BorrowedFd", "fd", DebugRef(fd.as_raw_fd()));
}

} // namespace vesk::core::fmt

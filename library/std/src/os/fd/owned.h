// Descriptor ownership: OwnedFd, the one owner of an open descriptor, and
// BorrowedFd, a descriptor used without ownership.
//
// An OwnedFd closes its descriptor when it is destroyed (the result of
// close is ignored: Linux releases the number even when close reports a
// failure). It is move-only; a copy is an explicit `try_clone`, a new
// descriptor made by fcntl(F_DUPFD_CLOEXEC, 3), so it is close-on-exec and
// never one of the standard descriptors 0, 1, 2.
//
// Neither type ever holds -1: building one from -1 panics with "fd != -1".
// The one exception is a moved-from OwnedFd, which holds -1 internally,
// closes nothing and may only be destroyed or assigned to.
//
// A BorrowedFd never closes; its owner must outlive it. Nothing here
// allocates. Debug forms: "OwnedFd { fd: 3 }", "BorrowedFd { fd: 3 }".
#pragma once

#include "core/src/fmt/traits.h"
#include "core/src/io/error/error.h"
#include "core/src/panic/location.h"

#include <utility>

namespace vesk::std::os::fd {

using RawFd = i32;

class OwnedFd;

class [[gnu::visibility("default")]] BorrowedFd {
public:
  // Borrows `fd`, which must stay open while the result is used. Panics
  // "fd != -1" for -1.
  static BorrowedFd borrow_raw(RawFd fd, core::panic::Location at = core::panic::Location::caller());

  RawFd as_raw_fd() const { return fd; }

  // A new close-on-exec descriptor, numbered 3 or more, for the same open
  // file; the OS error of fcntl(F_DUPFD_CLOEXEC) otherwise (EMFILE, EBADF,
  // EINTR is not retried).
  core::io::Result<OwnedFd> try_clone_to_owned() const;

  friend bool operator==(BorrowedFd, BorrowedFd) = default;

private:
  explicit BorrowedFd(RawFd raw) : fd(raw) {}
  friend class OwnedFd;

  RawFd fd;
};

class [[gnu::visibility("default")]] OwnedFd {
public:
  // Takes ownership of `fd`, an open descriptor nothing else closes.
  // Panics "fd != -1" for -1.
  static OwnedFd from_raw_fd(RawFd fd, core::panic::Location at = core::panic::Location::caller());

  OwnedFd(OwnedFd && other) noexcept : fd(::std::exchange(other.fd, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    OwnedFd old(::std::move(*this));
    fd = ::std::exchange(other.fd, -1);
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();

  RawFd as_raw_fd() const { return fd; }
  BorrowedFd as_fd() const { return BorrowedFd(fd); }
  // Gives the descriptor up without closing it; the caller owns it now.
  [[nodiscard]] RawFd into_raw_fd()&& { return ::std::exchange(fd, -1); }

  // As BorrowedFd::try_clone_to_owned.
  core::io::Result<OwnedFd> try_clone() const { return as_fd().try_clone_to_owned(); }

private:
  explicit OwnedFd(RawFd raw) : fd(raw) {}
  friend class BorrowedFd;

  RawFd fd;
};

} // namespace vesk::std::os::fd

namespace vesk::core::fmt {
template <> struct Debug<std::os::fd::OwnedFd> {
  [[gnu::visibility("default")]] static Result fmt(const std::os::fd::OwnedFd& fd, Formatter& f);
};
template <> struct Debug<std::os::fd::BorrowedFd> {
  [[gnu::visibility("default")]] static Result fmt(const std::os::fd::BorrowedFd& fd, Formatter& f);
};
} // namespace vesk::core::fmt

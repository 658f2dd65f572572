// A scripted fake for the descriptor system-call seam
// (std/src/sys/fd/syscalls.h).
//
// While a FakeSyscalls is alive it is the process's system-call table. Each
// call on the watched descriptor (every descriptor when none is given, and
// always pipe2 and open64, which take none) is counted, records its
// arguments, and takes the next scripted step for its operation, if any:
//
//   fail(EINTR)   errno = EINTR, result -1
//   returns(0)    that result, without calling glibc (for pipe2, the array
//                 is filled with `pipe_fds` first)
//   limit(3)      glibc's call with the byte count (or the vectored total)
//                 cut to 3: a short read or write
//
// Calls without a step, and calls on other descriptors, go to glibc
// unchanged. One fake at a time; the destructor puts the previous table
// back.
#pragma once

#include "std/src/sys/fd/syscalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <initializer_list>
#include <vector>

namespace vesk::testing {

enum class Call {
  read,
  write,
  pread64,
  pwrite64,
  readv,
  writev,
  preadv64,
  pwritev64,
  close,
  fcntl,
  ioctl,
  pipe2,
  dup2,
  open64,
  count
};

struct Step {
  enum class Kind { fail, returns, limit } kind;
  long value;
};
inline Step fail(int error) { return {Step::Kind::fail, error}; }
inline Step returns(long result) { return {Step::Kind::returns, result}; }
inline Step limit(long bytes) { return {Step::Kind::limit, bytes}; }

class FakeSyscalls {
public:
  // What the last watched call of an operation was given: its descriptor,
  // its length (bytes, or the slice count of a vectored call; the command
  // of fcntl, the request of ioctl, the flags of pipe2) and its argument
  // (fcntl's argument, the int ioctl points at, the new descriptor of dup2).
  struct Record {
    int fd = -1;
    long long length = 0;
    long long argument = 0;
  };

  explicit FakeSyscalls(int watched_fd = -1) : watched(watched_fd) {
    EXPECT_EQ(active, nullptr) << "one FakeSyscalls at a time";
    active = this;
    previous = vesk::std::sys::fd::replace_syscalls(&TABLE);
  }
  ~FakeSyscalls() {
    vesk::std::sys::fd::replace_syscalls(previous);
    active = nullptr;
  }
  FakeSyscalls(const FakeSyscalls&) = delete;
  FakeSyscalls& operator=(const FakeSyscalls&) = delete;

  void script(Call call, ::std::initializer_list<Step> steps) {
    for (const Step& step : steps) scripts[index(call)].push_back(step);
  }
  int calls(Call call) const { return counts[index(call)]; }
  const Record& last(Call call) const { return records[index(call)]; }

  int pipe_fds[2] = {-1, -1};

private:
  static constexpr int index(Call call) { return static_cast<int>(call); }
  static constexpr int COUNT = static_cast<int>(Call::count);
  static const vesk::std::sys::fd::Syscalls& glibc() { return vesk::std::sys::fd::GLIBC_SYSCALLS; }

  // The step for this call, or null to pass it to glibc unchanged.
  static const Step* step(Call call, int fd, long long length, long long argument) {
    FakeSyscalls& self = *active;
    if (fd != NO_FD && self.watched != -1 && fd != self.watched) return nullptr;
    ++self.counts[index(call)];
    self.records[index(call)] = Record{fd, length, argument};
    auto& queue = self.scripts[index(call)];
    if (queue.empty()) return nullptr;
    self.current = queue.front();
    queue.pop_front();
    return &self.current;
  }
  // A scripted failure or result; false when glibc should run.
  template <class R> static bool scripted(const Step* s, R& result) {
    if (s == nullptr || s->kind == Step::Kind::limit) return false;
    if (s->kind == Step::Kind::fail) {
      errno = static_cast<int>(s->value);
      result = -1;
    } else {
      result = static_cast<R>(s->value);
    }
    return true;
  }
  static size_t cut(const Step* s, size_t count) {
    if (s != nullptr && s->kind == Step::Kind::limit && static_cast<size_t>(s->value) < count)
      return static_cast<size_t>(s->value);
    return count;
  }
  // The slices cut to the step's limit in total.
  static ::std::vector<struct iovec> cut(const Step* s, const struct iovec* iov, int iovcnt) {
    ::std::vector<struct iovec> out(iov, iov + iovcnt);
    if (s == nullptr || s->kind != Step::Kind::limit) return out;
    size_t left = static_cast<size_t>(s->value);
    ::std::vector<struct iovec> kept;
    for (struct iovec v : out) {
      if (left == 0) break;
      if (v.iov_len > left) v.iov_len = left;
      left -= v.iov_len;
      kept.push_back(v);
    }
    return kept;
  }

  static ssize_t read(int fd, void* buf, size_t count) {
    const Step* s = step(Call::read, fd, static_cast<long long>(count), 0);
    ssize_t r;
    if (scripted(s, r)) return r;
    return glibc().read(fd, buf, cut(s, count));
  }
  static ssize_t write(int fd, const void* buf, size_t count) {
    const Step* s = step(Call::write, fd, static_cast<long long>(count), 0);
    ssize_t r;
    if (scripted(s, r)) return r;
    return glibc().write(fd, buf, cut(s, count));
  }
  static ssize_t pread64(int fd, void* buf, size_t count, off64_t offset) {
    const Step* s = step(Call::pread64, fd, static_cast<long long>(count), offset);
    ssize_t r;
    if (scripted(s, r)) return r;
    return glibc().pread64(fd, buf, cut(s, count), offset);
  }
  static ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    const Step* s = step(Call::pwrite64, fd, static_cast<long long>(count), offset);
    ssize_t r;
    if (scripted(s, r)) return r;
    return glibc().pwrite64(fd, buf, cut(s, count), offset);
  }
  static ssize_t readv(int fd, const struct iovec* iov, int iovcnt) {
    const Step* s = step(Call::readv, fd, iovcnt, 0);
    ssize_t r;
    if (scripted(s, r)) return r;
    const auto v = cut(s, iov, iovcnt);
    return glibc().readv(fd, v.data(), static_cast<int>(v.size()));
  }
  static ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    const Step* s = step(Call::writev, fd, iovcnt, 0);
    ssize_t r;
    if (scripted(s, r)) return r;
    const auto v = cut(s, iov, iovcnt);
    return glibc().writev(fd, v.data(), static_cast<int>(v.size()));
  }
  static ssize_t preadv64(int fd, const struct iovec* iov, int iovcnt, off64_t offset) {
    const Step* s = step(Call::preadv64, fd, iovcnt, offset);
    ssize_t r;
    if (scripted(s, r)) return r;
    const auto v = cut(s, iov, iovcnt);
    return glibc().preadv64(fd, v.data(), static_cast<int>(v.size()), offset);
  }
  static ssize_t pwritev64(int fd, const struct iovec* iov, int iovcnt, off64_t offset) {
    const Step* s = step(Call::pwritev64, fd, iovcnt, offset);
    ssize_t r;
    if (scripted(s, r)) return r;
    const auto v = cut(s, iov, iovcnt);
    return glibc().pwritev64(fd, v.data(), static_cast<int>(v.size()), offset);
  }
  static int close(int fd) {
    const Step* s = step(Call::close, fd, 0, 0);
    int r;
    if (scripted(s, r)) return r;
    return glibc().close(fd);
  }
  static int fcntl(int fd, int command, int argument) {
    const Step* s = step(Call::fcntl, fd, command, argument);
    int r;
    if (scripted(s, r)) return r;
    return glibc().fcntl(fd, command, argument);
  }
  static int ioctl(int fd, unsigned long request, int* argument) {
    const Step* s = step(Call::ioctl, fd, static_cast<long long>(request), *argument);
    int r;
    if (scripted(s, r)) return r;
    return glibc().ioctl(fd, request, argument);
  }
  static int pipe2(int fds[2], int flags) {
    const Step* s = step(Call::pipe2, NO_FD, flags, 0);
    int r;
    if (s != nullptr && s->kind == Step::Kind::returns) {
      fds[0] = active->pipe_fds[0];
      fds[1] = active->pipe_fds[1];
    } else if (s != nullptr && s->kind == Step::Kind::fail) {
      // A failed call that scribbles on the array: the caller must not
      // take these numbers as descriptors.
      fds[0] = fds[1] = SCRIBBLE;
    }
    if (scripted(s, r)) return r;
    return glibc().pipe2(fds, flags);
  }
  static int dup2(int old_fd, int new_fd) {
    const Step* s = step(Call::dup2, old_fd, 0, new_fd);
    int r;
    if (scripted(s, r)) return r;
    return glibc().dup2(old_fd, new_fd);
  }
  static int open64(const char* path, int flags, mode_t mode) {
    const Step* s = step(Call::open64, NO_FD, flags, mode);
    int r;
    if (scripted(s, r)) return r;
    return glibc().open64(path, flags, mode);
  }

public:
  // The numbers a failed scripted pipe2 leaves in the array.
  static constexpr int SCRIBBLE = 1000;

private:
  static constexpr int NO_FD = -2;
  static inline FakeSyscalls* active = nullptr;
  static constexpr vesk::std::sys::fd::Syscalls TABLE{&read,   &write,    &pread64,   &pwrite64, &readv,
                                                      &writev, &preadv64, &pwritev64, &close,    &fcntl,
                                                      &ioctl,  &pipe2,    &dup2,      &open64};

  int watched;
  const vesk::std::sys::fd::Syscalls* previous = nullptr;
  ::std::deque<Step> scripts[COUNT];
  int counts[COUNT] = {};
  Record records[COUNT];
  Step current{};
};

} // namespace vesk::testing

#include "std/src/sys/pal/unix/init.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/pal/unix/abort.h"
#include "std/src/sys/pal/unix/cvt.h"
#include "std/src/sys/stdio/raw_stderr.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace vesk::std::sys::pal {

namespace {

// Written once before main runs, read-only afterwards.
constinit bool ON_BROKEN_PIPE_USED = false;

// Fills closed standard descriptor `target`; `opened` is the first
// descriptor this start-up opened on "/dev/null", or -1.
void fill(int target, int& opened) {
  int fd = -1;
  if (opened >= 0) fd = ::dup(opened);
  if (fd < 0) {
    // Not close-on-exec: these stand in for the standard descriptors, and
    // a child must get them too.
    fd = ::open64("/dev/null", O_RDWR, 0);
    if (fd < 0) abort_internal();
  }
  if (fd != target) {
    // The number is taken after all (an O_PATH descriptor, which poll
    // reports as closed): keep nothing on a number that is not ours.
    ::close(fd);
    return;
  }
  if (opened < 0) opened = fd;
}

bool probe_with_poll(int& opened) {
  struct pollfd entries[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  while (true) {
    const auto polled = cvt(::poll(entries, 3, 0));
    if (polled.is_ok()) break;
    const Option<i32> code = polled.error().raw_os_error();
    if (code.is_some() && *code == EINTR) continue;
    if (code.is_some() && (*code == EINVAL || *code == EAGAIN || *code == ENOMEM)) return false;
    abort_internal();
  }
  for (const struct pollfd& entry : entries)
    if ((entry.revents & POLLNVAL) != 0) fill(entry.fd, opened);
  return true;
}

void probe_with_fcntl(int& opened) {
  for (int fd = 0; fd <= 2; ++fd) {
    const auto flags = cvt(::fcntl(fd, F_GETFD));
    if (flags.is_err()) {
      const Option<i32> code = flags.error().raw_os_error();
      if (code.is_some() && *code == EBADF) fill(fd, opened);
    }
  }
}

} // namespace

void sanitize_standard_fds() {
  int opened = -1;
  if (!probe_with_poll(opened)) probe_with_fcntl(opened);
}

void reset_sigpipe(u8 policy, const core::panic::Location& at) {
  sighandler_t handler = SIG_IGN;
  switch (static_cast<SigPipe>(policy)) {
  case SigPipe::Default: handler = SIG_IGN; break;
  case SigPipe::Inherit: ON_BROKEN_PIPE_USED = true; return;
  case SigPipe::SigIgn:
    handler = SIG_IGN;
    ON_BROKEN_PIPE_USED = true;
    break;
  case SigPipe::SigDfl:
    handler = SIG_DFL;
    ON_BROKEN_PIPE_USED = true;
    break;
  default: core::panicking::panic("internal error: entered unreachable code", at);
  }
  if (::signal(SIGPIPE, handler) == SIG_ERR)
    stdio::abort_with_message(format_args<"fatal runtime error: assertion failed: signal(SIGPIPE, handler) != "
                                          "SIG_ERR, aborting\n">());
}

bool on_broken_pipe_flag_used() { return ON_BROKEN_PIPE_USED; }

} // namespace vesk::std::sys::pal

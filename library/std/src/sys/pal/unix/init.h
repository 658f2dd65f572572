// Start-up on Linux: the standard descriptors and the SIGPIPE policy.
//
// - `sanitize_standard_fds()`: makes sure descriptors 0, 1 and 2 are open,
//   so that no file the program opens later can land on one of them. A
//   closed one is filled with "/dev/null" (opened read-write, or a copy of
//   the one opened for an earlier number); these are inheritable, since a
//   child should get them too. Which ones are closed comes from one poll(2)
//   with a zero timeout, or, when poll cannot take three entries (a
//   descriptor limit below 3, EINVAL; EAGAIN; ENOMEM), from
//   fcntl(F_GETFD) on each. A descriptor that lands on any other number
//   (poll flags an O_PATH descriptor as closed, so the number is taken) is
//   closed again. When "/dev/null" cannot be opened, or poll fails in
//   another way, the process aborts at once without a message: nothing
//   can be reported safely then.
// - `reset_sigpipe(policy)`: the SIGPIPE policy byte of the entry: 0 (the
//   default) and 2 ignore SIGPIPE, so a write to a closed pipe fails with
//   a broken-pipe error instead of killing the process; 1 keeps the
//   inherited disposition; 3 restores the default action. Any other value
//   panics "internal error: entered unreachable code". A failing signal(2)
//   aborts with "fatal runtime error: assertion failed: signal(SIGPIPE,
//   handler) != SIG_ERR, aborting".
// - `on_broken_pipe_flag_used()`: true when the policy was anything but
//   the default; process spawning resets SIGPIPE to its default action in
//   children only while it is false, so the ignoring default of this
//   process does not leak into other programs.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"

namespace vesk::std::sys::pal {

enum class SigPipe : u8 { Default = 0, Inherit = 1, SigIgn = 2, SigDfl = 3 };

[[gnu::visibility("default")]] void sanitize_standard_fds();
[[gnu::visibility("default")]] void reset_sigpipe(u8 policy, const core::panic::Location& at);
[[gnu::visibility("default")]] bool on_broken_pipe_flag_used();

} // namespace vesk::std::sys::pal

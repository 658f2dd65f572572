// An OS-code io::Error created, inspected and dropped, against the bare int
// errno a C program would keep.
//
// Each item takes one error number from a fixed list (the common Linux
// numbers, in random order, with a few unknown ones), builds the error
// through the OS layer's constructor (which checks that its decoding table
// is installed), asks its raw OS error and its kind, and drops it. The peer
// keeps the int and classifies it with a switch over the same numbers, as a
// program without the error value would. Time is per item; the target is a
// difference within 1 ns.
#include "core/src/io/error/error.h"
#include "std/src/sys/io/error/unix.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

using core::io::ErrorKind;

constexpr usize COUNT = 1024;

const ::std::vector<i32>& codes() {
  static const ::std::vector<i32> list = [] {
    const i32 common[] = {ENOENT,     EACCES,    EAGAIN,  EINTR,  EEXIST,    EPIPE, EINVAL, EBADF, ENOSPC,
                          ECONNRESET, ETIMEDOUT, ENOTDIR, EISDIR, ENOTEMPTY, EPERM, 0,      1234,  -1};
    Random random{42};
    ::std::vector<i32> out(COUNT);
    for (i32& code : out) code = common[random.below(sizeof common / sizeof common[0])];
    return out;
  }();
  return list;
}

// What a program keeping a bare errno writes to classify it.
ErrorKind classify(int code) {
  switch (code) {
  case EPERM:
  case EACCES: return ErrorKind::PermissionDenied;
  case ENOENT: return ErrorKind::NotFound;
  case EINTR: return ErrorKind::Interrupted;
  case EIO: return ErrorKind::InputOutputError;
  case E2BIG: return ErrorKind::ArgumentListTooLong;
  case EAGAIN: return ErrorKind::WouldBlock;
  case ENOMEM: return ErrorKind::OutOfMemory;
  case EBUSY: return ErrorKind::ResourceBusy;
  case EEXIST: return ErrorKind::AlreadyExists;
  case EXDEV: return ErrorKind::CrossesDevices;
  case ENOTDIR: return ErrorKind::NotADirectory;
  case EISDIR: return ErrorKind::IsADirectory;
  case EINVAL: return ErrorKind::InvalidInput;
  case ENFILE:
  case EMFILE: return ErrorKind::TooManyOpenFiles;
  case ETXTBSY: return ErrorKind::ExecutableFileBusy;
  case EFBIG: return ErrorKind::FileTooLarge;
  case ENOSPC: return ErrorKind::StorageFull;
  case ESPIPE: return ErrorKind::NotSeekable;
  case EROFS: return ErrorKind::ReadOnlyFilesystem;
  case EMLINK: return ErrorKind::TooManyLinks;
  case EPIPE: return ErrorKind::BrokenPipe;
  case EDEADLK: return ErrorKind::Deadlock;
  case ENAMETOOLONG: return ErrorKind::InvalidFilename;
  case ENOSYS:
  case EOPNOTSUPP: return ErrorKind::Unsupported;
  case ENOTEMPTY: return ErrorKind::DirectoryNotEmpty;
  case ELOOP: return ErrorKind::FilesystemLoop;
  case EADDRINUSE: return ErrorKind::AddrInUse;
  case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
  case ENETDOWN: return ErrorKind::NetworkDown;
  case ENETUNREACH: return ErrorKind::NetworkUnreachable;
  case ECONNABORTED: return ErrorKind::ConnectionAborted;
  case ECONNRESET: return ErrorKind::ConnectionReset;
  case ENOTCONN: return ErrorKind::NotConnected;
  case ETIMEDOUT: return ErrorKind::TimedOut;
  case ECONNREFUSED: return ErrorKind::ConnectionRefused;
  case EHOSTUNREACH: return ErrorKind::HostUnreachable;
  case EINPROGRESS: return ErrorKind::InProgress;
  case ESTALE: return ErrorKind::StaleNetworkFileHandle;
  case EDQUOT: return ErrorKind::QuotaExceeded;
  default: return ErrorKind::Uncategorized;
  }
}

// One item: the number and the kind, folded so that neither can be
// dropped.
[[gnu::always_inline]] inline u64 with_error(i32 code) {
  const core::io::Error error = vesk::std::sys::io::error::from_raw_os_error(code);
  const Option<i32> raw = error.raw_os_error();
  return static_cast<u64>(static_cast<u32>(raw.is_some() ? *raw : 0)) * 64 + static_cast<u8>(error.kind());
}
[[gnu::always_inline]] inline u64 with_int(int code) {
  return static_cast<u64>(static_cast<u32>(code)) * 64 + static_cast<u8>(classify(code));
}

template <u64 (*Item)(i32)> u64 fold(const ::std::vector<i32>& list) {
  u64 sum = 0;
  for (const i32 code : list) {
    i32 at = code;
    // The number is opaque to the optimiser, as a system call's would be.
    benchmark::DoNotOptimize(at);
    sum += Item(at);
  }
  return sum;
}

void io_error_vesk(benchmark::State& state) {
  const ::std::vector<i32>& list = codes();
  for (auto _ : state) benchmark::DoNotOptimize(fold<&with_error>(list));
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(list.size()));
}
void io_error_errno(benchmark::State& state) {
  const ::std::vector<i32>& list = codes();
  for (auto _ : state) benchmark::DoNotOptimize(fold<&with_int>(list));
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(list.size()));
}

::std::string check_io_error() {
  for (i32 code = -2; code <= 140; ++code)
    if (with_error(code) != with_int(code)) return "the kinds of " + ::std::to_string(code) + " differ";
  if (fold<&with_error>(codes()) != fold<&with_int>(codes())) return "the sums differ";
  return "";
}

[[maybe_unused]] const bool registered = register_check("io_error", check_io_error);

BENCHMARK(io_error_vesk)->Name("io_error_os_code/vesk");
BENCHMARK(io_error_errno)->Name("io_error_os_code/errno_int");

} // namespace
} // namespace vesk::bench

// The OS layer's decoding of io::Error: the errno-to-kind table against
// <errno.h>, the message text against glibc's own, unknown and negative
// numbers, the lazy install of the table, and the errno seam.

#include "std/src/io/error.h"
#include "std/src/sys/io/error/unix.h"
#include "std/src/sys/pal/unix/cvt.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::testing::format;
namespace io = vesk::std::io;

// glibc's XSI text for `code`, the oracle for the message.
::std::string glibc_text(int code) {
  char buffer[128] = {};
  // The GNU strerror_r may return a static string instead of filling the
  // buffer; take whichever it gives.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text;
}

TEST(OsErrorKind, TheLinuxNumbersHaveTheirKinds) {
  struct Row {
    int code;
    ErrorKind kind;
  };
  const Row rows[] = {
      {EPERM, ErrorKind::PermissionDenied},
      {EACCES, ErrorKind::PermissionDenied},
      {ENOENT, ErrorKind::NotFound},
      {EINTR, ErrorKind::Interrupted},
      {EIO, ErrorKind::InputOutputError},
      {E2BIG, ErrorKind::ArgumentListTooLong},
      {EAGAIN, ErrorKind::WouldBlock},
      {EWOULDBLOCK, ErrorKind::WouldBlock},
      {ENOMEM, ErrorKind::OutOfMemory},
      {EBUSY, ErrorKind::ResourceBusy},
      {EEXIST, ErrorKind::AlreadyExists},
      {EXDEV, ErrorKind::CrossesDevices},
      {ENOTDIR, ErrorKind::NotADirectory},
      {EISDIR, ErrorKind::IsADirectory},
      {EINVAL, ErrorKind::InvalidInput},
      {ENFILE, ErrorKind::TooManyOpenFiles},
      {EMFILE, ErrorKind::TooManyOpenFiles},
      {ETXTBSY, ErrorKind::ExecutableFileBusy},
      {EFBIG, ErrorKind::FileTooLarge},
      {ENOSPC, ErrorKind::StorageFull},
      {ESPIPE, ErrorKind::NotSeekable},
      {EROFS, ErrorKind::ReadOnlyFilesystem},
      {EMLINK, ErrorKind::TooManyLinks},
      {EPIPE, ErrorKind::BrokenPipe},
      {EDEADLK, ErrorKind::Deadlock},
      {ENAMETOOLONG, ErrorKind::InvalidFilename},
      {ENOSYS, ErrorKind::Unsupported},
      {EOPNOTSUPP, ErrorKind::Unsupported},
      {ENOTEMPTY, ErrorKind::DirectoryNotEmpty},
      {ELOOP, ErrorKind::FilesystemLoop},
      {EADDRINUSE, ErrorKind::AddrInUse},
      {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable},
      {ENETDOWN, ErrorKind::NetworkDown},
      {ENETUNREACH, ErrorKind::NetworkUnreachable},
      {ECONNABORTED, ErrorKind::ConnectionAborted},
      {ECONNRESET, ErrorKind::ConnectionReset},
      {ENOTCONN, ErrorKind::NotConnected},
      {ETIMEDOUT, ErrorKind::TimedOut},
      {ECONNREFUSED, ErrorKind::ConnectionRefused},
      {EHOSTUNREACH, ErrorKind::HostUnreachable},
      {EINPROGRESS, ErrorKind::InProgress},
      {ESTALE, ErrorKind::StaleNetworkFileHandle},
      {EDQUOT, ErrorKind::QuotaExceeded},
  };
  ::std::set<int> named;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    named.insert(row.code);
    EXPECT_EQ(io::from_raw_os_error(row.code).kind(), row.kind);
  }
  // Every other number, in the table's range and around it, is
  // Uncategorized; none decodes to Other.
  for (int code = -300; code <= 300; ++code) {
    if (named.count(code) != 0) continue;
    SCOPED_TRACE(code);
    EXPECT_EQ(io::from_raw_os_error(code).kind(), ErrorKind::Uncategorized);
  }
  for (const int code : {INT_MIN, INT_MAX, 1234})
    EXPECT_EQ(io::from_raw_os_error(code).kind(), ErrorKind::Uncategorized) << code;
}

TEST(OsErrorKind, OnlyEintrIsAnInterruption) {
  for (int code = -5; code <= 200; ++code)
    EXPECT_EQ(io::from_raw_os_error(code).is_interrupted(), code == EINTR) << code;
}

TEST(OsErrorText, DisplayIsGlibcsTextAndTheNumber) {
  EXPECT_EQ(format(format_args<"{}">(io::from_raw_os_error(ENOENT))), glibc_text(ENOENT) + " (os error 2)");
  EXPECT_EQ(glibc_text(ENOENT), "No such file or directory");
  // Every known number, plus unknown and negative ones: glibc's text for
  // them is "Unknown error N", which the error shows as is.
  for (int code = -3; code <= 140; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(format(format_args<"{}">(io::from_raw_os_error(code))),
              glibc_text(code) + " (os error " + ::std::to_string(code) + ")");
  }
  EXPECT_EQ(format(format_args<"{}">(io::from_raw_os_error(1234))), "Unknown error 1234 (os error 1234)");
  EXPECT_EQ(format(format_args<"{}">(io::from_raw_os_error(-7))), "Unknown error -7 (os error -7)");
  EXPECT_EQ(format(format_args<"{}">(io::from_raw_os_error(INT_MIN))),
            "Unknown error -2147483648 (os error -2147483648)");
}

TEST(OsErrorText, DebugHasCodeKindAndMessageInOrder) {
  EXPECT_EQ(format(format_args<"{:?}">(io::from_raw_os_error(ENOENT))),
            "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
  EXPECT_EQ(format(format_args<"{:#?}">(io::from_raw_os_error(EPIPE))),
            "Os {\n    code: 32,\n    kind: BrokenPipe,\n    message: \"Broken pipe\",\n}");
  EXPECT_EQ(format(format_args<"{:?}">(io::from_raw_os_error(-1))),
            "Os { code: -1, kind: Uncategorized, message: \"Unknown error -1\" }");
}

TEST(OsErrorTable, BuildingTheFirstOsErrorInstallsTheTable) {
  // As if nothing had built an OS code error in this process yet.
  core::io::set_functions(&core::io::DEFAULT_OS_FUNCTIONS);
  const io::Error e = io::from_raw_os_error(ENOENT);
  EXPECT_EQ(core::io::OS_FUNCTIONS.load(vesk::core::sync::atomic::Ordering::Relaxed),
            &vesk::std::sys::io::error::UNIX_OS_FUNCTIONS);
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);

  // An error built through the core layer alone before the install still
  // decodes with the table once it is in force.
  core::io::set_functions(&core::io::DEFAULT_OS_FUNCTIONS);
  const io::Error early = io::Error::from_os_code(EEXIST);
  EXPECT_EQ(early.kind(), ErrorKind::Uncategorized);
  (void)vesk::std::sys::pal::last_os_error();
  EXPECT_EQ(early.kind(), ErrorKind::AlreadyExists);
}

TEST(OsErrorSeam, LastOsErrorReadsErrno) {
  errno = EACCES;
  const io::Error e = io::last_os_error();
  EXPECT_EQ(e.raw_os_error(), Option<i32>(EACCES));
  EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);

  errno = ENOSPC;
  const io::Result<int> failed = vesk::std::sys::pal::cvt(-1);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().raw_os_error(), Option<i32>(ENOSPC));
  EXPECT_EQ(vesk::std::sys::pal::cvt(3L).value(), 3L);
}

TEST(OsErrorSeam, RetriesOnInterruptionOnly) {
  int calls = 0;
  const io::Result<int> done = vesk::std::sys::pal::cvt_r([&] {
    ++calls;
    if (calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 42;
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(done.value(), 42);

  calls = 0;
  const io::Result<int> failed = vesk::std::sys::pal::cvt_r([&] {
    ++calls;
    errno = EAGAIN;
    return -1;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(failed.error().kind(), ErrorKind::WouldBlock);
}

} // namespace

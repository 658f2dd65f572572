#include "std/src/sys/io/error/unix.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/slice/slice.h"
#include "core/src/str/lossy.h"

#include <cstddef>

// The XSI strerror_r under its own name: the GNU one that <string.h>
// declares by default returns a pointer and may not fill the buffer.
extern "C" int __xpg_strerror_r(int errnum, char* buffer, ::std::size_t length) noexcept;

namespace vesk::std::sys::io::error {

using core::io::ErrorKind;

namespace {

// The text of a NUL-terminated buffer, each invalid UTF-8 sequence shown
// as U+FFFD.
struct LossyCText {
  const char* text;
};

// The kind of each Linux number from 1 (index 0) to 122.
constexpr u8 KIND_COUNT = 122;
consteval auto make_kind_table() {
  struct Table {
    ErrorKind kinds[KIND_COUNT];
  } table{};
  for (ErrorKind& kind : table.kinds) kind = ErrorKind::Uncategorized;
  const auto set = [&](int code, ErrorKind kind) { table.kinds[code - 1] = kind; };
  set(1, ErrorKind::PermissionDenied);         // EPERM
  set(2, ErrorKind::NotFound);                 // ENOENT
  set(4, ErrorKind::Interrupted);              // EINTR
  set(5, ErrorKind::InputOutputError);         // EIO
  set(7, ErrorKind::ArgumentListTooLong);      // E2BIG
  set(11, ErrorKind::WouldBlock);              // EAGAIN, EWOULDBLOCK
  set(12, ErrorKind::OutOfMemory);             // ENOMEM
  set(13, ErrorKind::PermissionDenied);        // EACCES
  set(16, ErrorKind::ResourceBusy);            // EBUSY
  set(17, ErrorKind::AlreadyExists);           // EEXIST
  set(18, ErrorKind::CrossesDevices);          // EXDEV
  set(20, ErrorKind::NotADirectory);           // ENOTDIR
  set(21, ErrorKind::IsADirectory);            // EISDIR
  set(22, ErrorKind::InvalidInput);            // EINVAL
  set(23, ErrorKind::TooManyOpenFiles);        // ENFILE
  set(24, ErrorKind::TooManyOpenFiles);        // EMFILE
  set(26, ErrorKind::ExecutableFileBusy);      // ETXTBSY
  set(27, ErrorKind::FileTooLarge);            // EFBIG
  set(28, ErrorKind::StorageFull);             // ENOSPC
  set(29, ErrorKind::NotSeekable);             // ESPIPE
  set(30, ErrorKind::ReadOnlyFilesystem);      // EROFS
  set(31, ErrorKind::TooManyLinks);            // EMLINK
  set(32, ErrorKind::BrokenPipe);              // EPIPE
  set(35, ErrorKind::Deadlock);                // EDEADLK
  set(36, ErrorKind::InvalidFilename);         // ENAMETOOLONG
  set(38, ErrorKind::Unsupported);             // ENOSYS
  set(39, ErrorKind::DirectoryNotEmpty);       // ENOTEMPTY
  set(40, ErrorKind::FilesystemLoop);          // ELOOP
  set(95, ErrorKind::Unsupported);             // EOPNOTSUPP
  set(98, ErrorKind::AddrInUse);               // EADDRINUSE
  set(99, ErrorKind::AddrNotAvailable);        // EADDRNOTAVAIL
  set(100, ErrorKind::NetworkDown);            // ENETDOWN
  set(101, ErrorKind::NetworkUnreachable);     // ENETUNREACH
  set(103, ErrorKind::ConnectionAborted);      // ECONNABORTED
  set(104, ErrorKind::ConnectionReset);        // ECONNRESET
  set(107, ErrorKind::NotConnected);           // ENOTCONN
  set(110, ErrorKind::TimedOut);               // ETIMEDOUT
  set(111, ErrorKind::ConnectionRefused);      // ECONNREFUSED
  set(113, ErrorKind::HostUnreachable);        // EHOSTUNREACH
  set(115, ErrorKind::InProgress);             // EINPROGRESS
  set(116, ErrorKind::StaleNetworkFileHandle); // ESTALE
  set(122, ErrorKind::QuotaExceeded);          // EDQUOT
  return table;
}
constexpr auto KINDS = make_kind_table();

bool is_interrupted_entry(i32 code) noexcept { return is_interrupted(code); }

} // namespace

} // namespace vesk::std::sys::io::error

namespace vesk::core::fmt {

template <> struct Display<std::sys::io::error::LossyCText> {
  static Result fmt(std::sys::io::error::LossyCText text, Formatter& f) {
    for (const str::Utf8Chunk& chunk :
         str::Utf8Chunks(slice::Slice<u8>(reinterpret_cast<const u8*>(text.text), __builtin_strlen(text.text)))) {
      VESK_TRY(f.write_str(chunk.valid()));
      if (!chunk.invalid().is_empty()) VESK_TRY(f.write_str("\xEF\xBF\xBD"));
    }
    return Ok();
  }
};

} // namespace vesk::core::fmt

namespace vesk::std::sys::io::error {

core::fmt::Result format_error(i32 code, core::fmt::Formatter& f) {
  char buffer[128] = {};
  // glibc's result is 0, or a positive error number when it has no message
  // for `code` (it still writes "Unknown error N"), or, on a truncation,
  // ERANGE with the text cut short: every one of them leaves text to show.
  // Only a negative result is a failure.
  if (__xpg_strerror_r(code, buffer, sizeof buffer) < 0) [[unlikely]]
    core::panicking::panic("strerror_r failure", Location::caller());
  // The last byte stays NUL whatever glibc wrote.
  buffer[sizeof buffer - 1] = '\0';
  return f.write_fmt(format_args<"{}">(LossyCText{buffer}));
}

ErrorKind decode_error_kind(i32 code) noexcept {
  if (code < 1 || code > KIND_COUNT) return ErrorKind::Uncategorized;
  return KINDS.kinds[code - 1];
}

constinit const core::io::OsFunctions UNIX_OS_FUNCTIONS{&format_error, &decode_error_kind, &is_interrupted_entry,
                                                        KINDS.kinds, KIND_COUNT};

} // namespace vesk::std::sys::io::error

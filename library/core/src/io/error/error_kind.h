// ErrorKind: the coarse, portable classification of an I/O error.
//
// One byte; every io::Error has exactly one kind. The Debug form of a kind
// is its name (`NotFound`), the Display form its description ("entity not
// found"); both are written straight to the sink, so width and fill do not
// apply. `Other` is for errors the library's callers make themselves: no
// OS error number decodes to it. `Uncategorized` is the kind of every OS
// error number that has no closer kind. Nothing here allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::io {

enum class ErrorKind : u8 {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  InProgress,
  TooManyOpenFiles,
  InputOutputError,
  Other,
  Uncategorized,
};

// The number of kinds; every value below it is a kind.
inline constexpr u8 ERROR_KIND_COUNT = static_cast<u8>(ErrorKind::Uncategorized) + 1;
static_assert(sizeof(ErrorKind) == 1 && ERROR_KIND_COUNT == 44);

// "entity not found", "permission denied", ...: the Display text.
[[gnu::visibility("default")]] str::Str description(ErrorKind kind);
// "NotFound", "PermissionDenied", ...: the Debug text.
[[gnu::visibility("default")]] str::Str name(ErrorKind kind);

} // namespace vesk::core::io

namespace vesk::core::fmt {

template <> struct Display<io::ErrorKind> {
  static Result fmt(io::ErrorKind kind, Formatter& f) { return f.write_str(io::description(kind)); }
};
template <> struct Debug<io::ErrorKind> {
  static Result fmt(io::ErrorKind kind, Formatter& f) { return f.write_str(io::name(kind)); }
};

} // namespace vesk::core::fmt

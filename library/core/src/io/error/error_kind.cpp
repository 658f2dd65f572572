/*
 * Turns an error kind into its two fixed texts by using the kind's byte as an index into one
 * constant table. Both public lookups go through text_of, which bounds the index, then pick one
 * field of the row it returns; the Debug and Display formatters are built on them. The table is
 * constant, so the lookups share no changing state and may be called in any order.
 */
#include "core/src/io/error/error_kind.h"

namespace vesk::core::io {

namespace {

// The rows below are filled by position, so swapping these two fields would still compile but
// exchange the Debug and Display texts.
struct KindText {
  str::Str name;
  str::Str description;
};

// Indexed by the kind's value; the order is the enumeration's.
constexpr KindText KIND_TEXT[ERROR_KIND_COUNT] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"HostUnreachable", "host unreachable"},
    {"NetworkUnreachable", "network unreachable"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"NetworkDown", "network down"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"NotADirectory", "not a directory"},
    {"IsADirectory", "is a directory"},
    {"DirectoryNotEmpty", "directory not empty"},
    {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
    {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
    {"StaleNetworkFileHandle", "stale network file handle"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"StorageFull", "no storage space"},
    {"NotSeekable", "seek on unseekable file"},
    {"QuotaExceeded", "quota exceeded"},
    {"FileTooLarge", "file too large"},
    {"ResourceBusy", "resource busy"},
    {"ExecutableFileBusy", "executable file busy"},
    {"Deadlock", "deadlock"},
    {"CrossesDevices", "cross-device link or rename"},
    {"TooManyLinks", "too many links"},
    {"InvalidFilename", "invalid filename"},
    {"ArgumentListTooLong", "argument list too long"},
    {"Interrupted", "operation interrupted"},
    {"Unsupported", "unsupported"},
    {"UnexpectedEof", "unexpected end of file"},
    {"OutOfMemory", "out of memory"},
    {"InProgress", "in progress"},
    {"TooManyOpenFiles", "too many open files"},
    {"InputOutputError", "input/output error"},
    {"Other", "other error"},
    {"Uncategorized", "uncategorized error"},
};

// A byte that is not a kind (only a forged value can be one) reads as
// Uncategorized rather than past the table.
const KindText& text_of(ErrorKind kind) {
  // The underlying type is u8, so the cast loses nothing and the index needs no check below zero.
  const u8 index = static_cast<u8>(kind);
  // The fallback is the last row, so it is right only while Uncategorized stays last: NotFound (0)
  // reads row 0, Uncategorized (43) row 43, and a forged 200 row 43 too.
  return KIND_TEXT[index < ERROR_KIND_COUNT ? index : ERROR_KIND_COUNT - 1];
}

} // namespace

str::Str description(ErrorKind kind) { return text_of(kind).description; }
str::Str name(ErrorKind kind) { return text_of(kind).name; }

} // namespace vesk::core::io

// Whole files in one call: `read` (the bytes), `read_to_string` (the text)
// and `write` (the new contents).
//
// `read` and `read_to_string` open the file read-only and allocate exactly
// the size its metadata reports, once, so a regular file is read without
// growing the buffer (a last read of 0 bytes finds the end). A file that
// reports 0 (many files of /proc) is read to its end all the same. A size
// that cannot be allocated fails with OutOfMemory before anything is read.
// `read_to_string` fails with "stream did not contain valid UTF-8"
// (InvalidData) for content that is not UTF-8; a read error comes first.
//
// `write` opens the file for writing, creating it (mode 0o666 before the
// umask) or truncating it, and writes every byte, retrying interrupted
// writes; a write of 0 bytes fails with "failed to write whole buffer"
// (WriteZero).
//
// The file is closed on every path. Other failures are the OS errors of
// open, read and write; names go through the NUL check.
#pragma once

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/io/error/error.h"
#include "core/src/slice/slice.h"
#include "std/src/path/path.h"

namespace vesk::std::fs {

[[gnu::visibility("default")]] core::io::Result<alloc::vec::Vec<u8>> read(path::Path path);
[[gnu::visibility("default")]] core::io::Result<alloc::string::String> read_to_string(path::Path path);
[[gnu::visibility("default")]] core::io::Result<void> write(path::Path path, Slice<u8> contents);

} // namespace vesk::std::fs

#pragma once
// Copying a whole stream, inside the kernel where it can.
//
//   vesk::io::copy(reader, writer)   every byte of `reader` into `writer`;
//                                    yields the count (io::Result<u64>)
//
// Where both ends have descriptors the kernel can act on (File, PipeReader
// and PipeWriter, the locked standard streams, CachedFileMetadata, and
// BufReader, BufWriter and LineWriter over any of those), the bytes move
// by copy_file_range between files, sendfile from a file into a pipe or a
// socket, splice through a pipe, after the read-ahead bytes of the reader
// have been written and the writer flushed; whatever the kernel cannot
// move goes through a stack buffer. Every other pair (a Cursor, a
// VecWriter, a stream seen only as io::Read or io::Write) takes the
// buffered loop: 8 KiB at a time, interrupted reads retried, a writer that
// accepts nothing failing with WriteZero. Which way a pair goes is decided
// while compiling, from the concrete types: a stream type of the program's
// own joins the kernel path with a `properties()` member that returns its
// `CopyEndpoints` (what it is, `StreamKindInfo`, and its descriptor).
//
// `CachedFileMetadata` owns a File and metadata already known for it; it
// reads and writes as the file and reports that metadata without asking
// the kernel again. The writer is not flushed at the end; nothing here
// allocates.

#include "std/src/fs/file.h"
#include "std/src/io/copy.h"
#include "std/src/io/pipe.h"
#include "std/src/sys/io/cached_file_metadata.h"
#include "std/src/sys/io/copy_endpoints.h"

namespace vesk::io {
using ::vesk::std::io::copy;
using ::vesk::std::sys::io::kernel_copy::CachedFileMetadata;
using ::vesk::std::sys::io::kernel_copy::CopyEndpoints;
using ::vesk::std::sys::io::kernel_copy::StreamKindInfo;
} // namespace vesk::io

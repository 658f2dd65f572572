/// \file
/// vesk/io.h: byte streams and their errors.
///
/// `io::Error` is one word for every failure (an OS error number, a kind, a
/// static message or a boxed custom error), `io::Result<T>` the outcome of
/// every fallible I/O operation. `io::Read`, `io::BufRead`, `io::Write` and
/// `io::Seek` are the stream interfaces (derive with -fno-rtti, as the
/// library is built); `Cursor` reads and writes a slice or a vector,
/// `SliceReader` and `VecWriter` are the plain adapters, `BorrowedBuf`
/// lets a reader fill memory that is not yet initialised. `io::pipe()` makes
/// an anonymous pipe; `OwnedFd` and `BorrowedFd` hold descriptors (an
/// OwnedFd closes its descriptor when destroyed). An error of the program's
/// own becomes an io::Error through `io::new_error(kind, value)`; it may offer
/// `source()` and answer typed requests (`error::Request`) with its data.
/// Copying a whole stream (`io::copy`) is in vesk/io_copy.h.
///
/// Buffered readers and writers, standard streams and files are not built
/// yet; their names join this header when they are.
#pragma once

#include "alloc/src/io/buf_read.h"
#include "alloc/src/io/cursor.h"
#include "alloc/src/io/error.h"
#include "alloc/src/io/read.h"
#include "alloc/src/io/repeat.h"
#include "alloc/src/io/slice_reader.h"
#include "alloc/src/io/vec_writer.h"
#include "core/src/error/request.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/cursor.h"
#include "core/src/io/error/error.h"
#include "core/src/io/error/error_kind.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "std/src/io/error.h"
#include "std/src/io/pipe.h"
#include "std/src/os/fd/owned.h"
#include "vesk/rtti.h"

namespace vesk::io {
using ::vesk::alloc::io::BufRead;
using ::vesk::alloc::io::new_error;
using ::vesk::alloc::io::Read;
using ::vesk::alloc::io::repeat;
using ::vesk::alloc::io::Repeat;
using ::vesk::alloc::io::SliceReader;
using ::vesk::alloc::io::VecWriter;
using ::vesk::core::io::BorrowedBuf;
using ::vesk::core::io::BorrowedBufCursor;
using ::vesk::core::io::Cursor;
using ::vesk::core::io::Error;
using ::vesk::core::io::error_vtable_of;
using ::vesk::core::io::ErrorKind;
using ::vesk::core::io::ErrorRef;
using ::vesk::core::io::ErrorVTable;
using ::vesk::core::io::IoSlice;
using ::vesk::core::io::IoSliceMut;
using ::vesk::core::io::Result;
using ::vesk::core::io::Seek;
using ::vesk::core::io::SeekOrigin;
using ::vesk::core::io::SliceWriter;
using ::vesk::core::io::Write;
using ::vesk::std::io::from_raw_os_error;
using ::vesk::std::io::last_os_error;
using ::vesk::std::io::pipe;
using ::vesk::std::io::Pipe;
using ::vesk::std::io::PipeReader;
using ::vesk::std::io::PipeWriter;
using ::vesk::std::os::fd::BorrowedFd;
using ::vesk::std::os::fd::OwnedFd;
using ::vesk::std::os::fd::RawFd;
} // namespace vesk::io

// Typed requests that an error answers with the data it carries.
namespace vesk::error {
using ::vesk::core::error::Request;
} // namespace vesk::error

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

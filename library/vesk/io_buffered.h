#pragma once
// Buffered I/O: readers and writers with a memory buffer in front of
// another stream.
//
//   vesk::io::BufReader<R>   reads ahead; small reads come from its buffer,
//                            large ones bypass it; line and delimiter reads
//   vesk::io::BufWriter<W>   collects small writes; write-through for large
//                            ones; destroying it writes out what is left
//                            (errors ignored)
//   vesk::io::LineWriter<W>  a BufWriter that passes complete lines on at
//                            once
//
// Each adapter owns its stream (held by value) and a buffer allocated once
// at construction: 8192 bytes by default, 1024 for LineWriter.

#include "alloc/src/io/buffered/buf_reader.h"
#include "alloc/src/io/buffered/buf_writer.h"
#include "alloc/src/io/buffered/line_writer.h"

namespace vesk::io {
using alloc::io::BufReader;
using alloc::io::BufWriter;
using alloc::io::IntoInnerError;
using alloc::io::LineWriter;
using alloc::io::LineWriterShim;
using alloc::io::WriterPanicked;
} // namespace vesk::io

// copy: every byte of a reader into a writer, inside the kernel where the
// two streams allow it.
//
// `copy(reader, writer)` reads until the reader ends and writes each piece
// completely; it yields the bytes copied. The pair is chosen at compile
// time from the concrete types:
//
// - Both ends describe themselves to the kernel (a `properties()` member:
//   File, PipeReader, PipeWriter, CachedFileMetadata, the locks of the
//   standard streams, and BufReader, BufWriter and LineWriter over any of
//   those). The reader's read-ahead bytes (a BufReader's buffer, standard
//   input's) are written to the writer first and dropped from the reader,
//   then the writer is flushed, so that nothing buffered is overtaken when
//   the kernel acts on the descriptors. Then, by what each end is:
//   regular file to regular file, copy_file_range, and from where it stops
//   sendfile; regular file to a pipe or a socket, sendfile; a pipe at
//   either end otherwise, splice, unless the other end's kind is unknown
//   (its metadata query failed: it may be a closed standard descriptor,
//   which only the stream's own reads and writes treat as harmless). From
//   wherever the kernel stops (a call the kernel or this pair lacks), the
//   copy goes on through the buffer below; the total counts every byte
//   whichever way it went.
// - Every other pair (an end without `properties()`, such as a Cursor,
//   a VecWriter or a reader or writer seen only through its interface):
//   read into an 8192-byte stack buffer until a read yields 0, writing
//   each piece with `write_all`. Interrupted reads are retried, as
//   write_all retries interrupted writes; a write that accepts 0 bytes
//   fails with "failed to write whole buffer" (WriteZero).
//
// There is no length limit: the kernel calls are asked for the rest of
// the stream (the largest u64). The writer is not flushed at the end.
// Errors: the first error of a read, a write, a flush or a kernel call,
// returned as it is; the bytes written before it stay written (their
// count is lost). Nothing here allocates.
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/io/error/error.h"
#include "core/src/io/write.h"
#include "core/src/primitive/int.h"
#include "std/src/sys/io/copy_endpoints.h"

#include <concepts>
#include <type_traits>
#include <utility>

namespace vesk::alloc::io {
template <class R> class BufReader;
template <class W> class BufWriter;
template <class W> class LineWriter;
} // namespace vesk::alloc::io

namespace vesk::std::io {

namespace detail {

namespace kernel_copy = sys::io::kernel_copy;

// A stream that names its descriptor and what it is.
template <class T>
concept HasCopyEndpoints = requires(const T& stream) {
  { stream.properties() } -> ::std::same_as<kernel_copy::CopyEndpoints>;
};

// The buffered adapters, and the stream each one wraps.
template <class T> struct BufferedAdapter : ::std::false_type {};
template <class R> struct BufferedAdapter<alloc::io::BufReader<R>> : ::std::true_type { using Inner = R; };
template <class W> struct BufferedAdapter<alloc::io::BufWriter<W>> : ::std::true_type { using Inner = W; };
template <class W> struct BufferedAdapter<alloc::io::LineWriter<W>> : ::std::true_type { using Inner = W; };

template <class T> constexpr bool kernel_capable() {
  if constexpr (HasCopyEndpoints<T>)
    return true;
  else if constexpr (BufferedAdapter<T>::value)
    return kernel_capable<typename BufferedAdapter<T>::Inner>();
  else
    return false;
}
// Both ends of a copy may be handed to the kernel.
template <class T>
concept KernelCapable = kernel_capable<T>();

// A reader holding bytes it has read ahead of its descriptor.
template <class T>
concept ReadsAhead = requires(T& stream) {
  { ::std::as_const(stream).buffer() } -> ::std::same_as<Slice<u8>>;
  stream.discard_buffer();
};

template <class T> kernel_copy::CopyEndpoints endpoints_of(const T& stream) {
  if constexpr (HasCopyEndpoints<T>)
    return stream.properties();
  else
    return endpoints_of(stream.get_ref());
}

// Writes out what `reader` (and every buffered reader inside it, outermost
// first, which is the order the bytes were read in) holds, and drops it
// from the reader.
template <class T> core::io::Result<u64> drain_read_ahead(T& reader, core::io::Write& writer) {
  u64 drained = 0;
  if constexpr (ReadsAhead<T>) {
    const Slice<u8> pending = ::std::as_const(reader).buffer();
    VESK_TRY(writer.write_all(pending));
    drained += pending.len();
    reader.discard_buffer();
  }
  if constexpr (BufferedAdapter<T>::value) drained += VESK_TRY(drain_read_ahead(reader.get_mut(), writer));
  return Ok(drained);
}

// The buffered loop (also the last resort of fs::copy).
[[gnu::visibility("default")]] core::io::Result<u64> buffered_copy(alloc::io::Read& reader, core::io::Write& writer);
// The kernel methods that the ends allow, then the buffered loop; `total`
// bytes were copied already. Both streams hold nothing buffered.
[[gnu::visibility("default")]] core::io::Result<u64>
kernel_copy_then_buffered(alloc::io::Read& reader, core::io::Write& writer, const kernel_copy::CopyEndpoints& read_end,
                          const kernel_copy::CopyEndpoints& write_end, u64 total);

} // namespace detail

template <class R, class W>
requires ::std::derived_from<R, alloc::io::Read> && ::std::derived_from<W, core::io::Write>
[[nodiscard]] core::io::Result<u64> copy(R& reader, W& writer) {
  if constexpr (detail::KernelCapable<R> && detail::KernelCapable<W>) {
    // Nothing buffered may be overtaken by the kernel.
    const u64 drained = VESK_TRY(detail::drain_read_ahead(reader, writer));
    VESK_TRY(writer.flush());
    return detail::kernel_copy_then_buffered(reader, writer, detail::endpoints_of(reader), detail::endpoints_of(writer),
                                             drained);
  } else {
    return detail::buffered_copy(reader, writer);
  }
}

} // namespace vesk::std::io

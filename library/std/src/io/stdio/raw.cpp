/*
 * Forwards each raw stream operation to a temporary platform stream object and turns one error, a
 * closed descriptor, into an ordinary success. The caller picks the substitute: zero for reads,
 * the full requested length for writes. Other results, short counts included, pass through
 * untouched.
 */
#include "std/src/io/stdio/raw.h"

#include "std/src/sys/stdio/unix.h"

namespace vesk::std::io {

namespace {

// `result`, or `closed` in its place when the descriptor is closed.
template <class T> core::io::Result<T> handle_ebadf(core::io::Result<T> result, T closed) {
  if (result.is_err() && sys::stdio::is_ebadf(result.error())) [[unlikely]]
    return Ok(closed);
  return result;
}

usize total_len(Slice<core::io::IoSlice> slices) {
  usize total = 0;
  for (const core::io::IoSlice& slice : slices) total += slice.len();
  return total;
}

} // namespace

core::io::Result<usize> StdinRaw::read(SliceMut<u8> bytes) {
  return handle_ebadf<usize>(sys::stdio::Stdin().read(bytes), 0);
}

core::io::Result<usize> StdinRaw::read_vectored(Slice<core::io::IoSliceMut> slices) {
  return handle_ebadf<usize>(sys::stdio::Stdin().read_vectored(slices), 0);
}

core::io::Result<void> StdinRaw::read_buf(core::io::BorrowedBufCursor cursor) {
  // This result carries no value to substitute, so the test from handle_ebadf is written out here.
  auto result = sys::stdio::Stdin().read_buf(cursor);
  if (result.is_err() && sys::stdio::is_ebadf(result.error())) [[unlikely]]
    return Ok();
  return result;
}

core::io::Result<usize> StdoutRaw::write(Slice<u8> bytes) {
  // Claiming the full length, say 5 for a 5-byte slice, ends a write_all loop at once; a smaller
  // count would make it try again.
  return handle_ebadf<usize>(sys::stdio::Stdout().write(bytes), bytes.len());
}

core::io::Result<usize> StdoutRaw::write_vectored(Slice<core::io::IoSlice> slices) {
  // The sum is computed before the outcome is known, on successful writes too. Slices of 3, 0 and
  // 4 bytes give 7.
  return handle_ebadf<usize>(sys::stdio::Stdout().write_vectored(slices), total_len(slices));
}

core::io::Result<usize> StderrRaw::write(Slice<u8> bytes) {
  return handle_ebadf<usize>(sys::stdio::Stderr().write(bytes), bytes.len());
}

core::io::Result<usize> StderrRaw::write_vectored(Slice<core::io::IoSlice> slices) {
  return handle_ebadf<usize>(sys::stdio::Stderr().write_vectored(slices), total_len(slices));
}

} // namespace vesk::std::io

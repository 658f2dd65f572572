/*
 * Carries out the descriptor operations of FileDesc as thin calls on the wrappers in
 * sys/fd/syscalls.h. A transfer clamps its length or slice count, makes the call and passes the
 * result through `count`, which keeps the error or converts the byte count to usize. The IoSlice
 * forms first reinterpret their list as iovecs and then join the iovec overloads. Reading to the
 * end goes through an FdStream, which calls back into the same FileDesc.
 */
#include "std/src/sys/fd/fd.h"

#include "alloc/src/io/read.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/formatter.h"
#include "std/src/sys/fd/syscalls.h"

#include <fcntl.h>
#include <stddef.h>
#include <sys/ioctl.h>

namespace vesk::std::sys::fd {

namespace {

usize capped(usize length) { return length < READ_LIMIT ? length : READ_LIMIT; }
// Clamping comes before the cast, so a huge list cannot overflow int: 1500 slices give 1024, and
// the caller must submit the other 476 again.
int iov_count(usize count) { return static_cast<int>(count < MAX_IOV ? count : MAX_IOV); }

// A successful transfer count is never negative.
core::io::Result<usize> count(core::io::Result<isize> result) {
  if (result.is_err()) [[unlikely]]
    return Err(result.release_error());
  return Ok(static_cast<usize>(*result));
}

// The slice views share the kernel's layout, so a list of them is passed
// as it is.
template <class View> Slice<struct iovec> as_iovecs(Slice<View> views) {
  // Element i of the list must fall exactly on iovec i, so the build fails if the size, the
  // alignment or iovec's pointer-then-length layout differs.
  static_assert(sizeof(View) == sizeof(struct iovec));
  static_assert(alignof(View) == alignof(struct iovec));
  static_assert(offsetof(struct iovec, iov_base) == 0 && offsetof(struct iovec, iov_len) == sizeof(void*));
  return Slice<struct iovec>(reinterpret_cast<const struct iovec*>(views.data()), views.len());
}

} // namespace

core::io::Result<void> FileDesc::read_buf(core::io::BorrowedBufCursor cursor) const {
  // An error returns from here, before advance; end of file advances by 0 and so looks like
  // success with nothing added.
  const usize n = VESK_TRY(count(sys::fd::read(as_raw_fd(), cursor.as_mut(), capped(cursor.capacity()))));
  cursor.advance(n);
  return Ok();
}

core::io::Result<void> FileDesc::read_buf_at(core::io::BorrowedBufCursor cursor, u64 offset) const {
  // An offset above the i64 maximum turns negative in the cast, and the kernel refuses it with
  // EINVAL; the same holds for the other positioned calls.
  const usize n = VESK_TRY(
      count(sys::fd::pread64(as_raw_fd(), cursor.as_mut(), capped(cursor.capacity()), static_cast<i64>(offset))));
  cursor.advance(n);
  return Ok();
}

core::io::Result<usize> FileDesc::read_vectored(Slice<core::io::IoSliceMut> slices) const {
  // The iovec argument selects the other overload, so this is not recursion.
  return read_vectored(as_iovecs(slices));
}
core::io::Result<usize> FileDesc::read_vectored_at(Slice<core::io::IoSliceMut> slices, u64 offset) const {
  return read_vectored_at(as_iovecs(slices), offset);
}
core::io::Result<usize> FileDesc::write_vectored(Slice<core::io::IoSlice> slices) const {
  return write_vectored(as_iovecs(slices));
}
core::io::Result<usize> FileDesc::write_vectored_at(Slice<core::io::IoSlice> slices, u64 offset) const {
  return write_vectored_at(as_iovecs(slices), offset);
}

core::io::Result<usize> FileDesc::read_to_end(alloc::vec::Vec<u8>& buf) const {
  FdStream reader(*this);
  // Calling reader.read_to_end instead would come straight back to this method and never finish.
  return alloc::io::default_read_to_end(reader, buf, None);
}

core::io::Result<usize> FdStream::read_to_end(alloc::vec::Vec<u8>& buf) { return fd_->read_to_end(buf); }

core::io::Result<usize> FileDesc::read(SliceMut<u8> buf) const {
  return count(sys::fd::read(as_raw_fd(), buf.data(), capped(buf.len())));
}

core::io::Result<usize> FileDesc::read_vectored(Slice<struct iovec> slices) const {
  return count(sys::fd::readv(as_raw_fd(), slices.data(), iov_count(slices.len())));
}

core::io::Result<usize> FileDesc::read_at(SliceMut<u8> buf, u64 offset) const {
  return count(sys::fd::pread64(as_raw_fd(), buf.data(), capped(buf.len()), static_cast<i64>(offset)));
}

core::io::Result<usize> FileDesc::read_vectored_at(Slice<struct iovec> slices, u64 offset) const {
  return count(sys::fd::preadv64(as_raw_fd(), slices.data(), iov_count(slices.len()), static_cast<i64>(offset)));
}

core::io::Result<usize> FileDesc::write(Slice<u8> buf) const {
  return count(sys::fd::write(as_raw_fd(), buf.data(), capped(buf.len())));
}

core::io::Result<usize> FileDesc::write_vectored(Slice<struct iovec> slices) const {
  return count(sys::fd::writev(as_raw_fd(), slices.data(), iov_count(slices.len())));
}

core::io::Result<usize> FileDesc::write_at(Slice<u8> buf, u64 offset) const {
  return count(sys::fd::pwrite64(as_raw_fd(), buf.data(), capped(buf.len()), static_cast<i64>(offset)));
}

core::io::Result<usize> FileDesc::write_vectored_at(Slice<struct iovec> slices, u64 offset) const {
  return count(sys::fd::pwritev64(as_raw_fd(), slices.data(), iov_count(slices.len()), static_cast<i64>(offset)));
}

core::io::Result<void> FileDesc::set_cloexec() const {
  // The flags are read first so that F_SETFD writes the other bits back unchanged.
  const int flags = VESK_TRY(sys::fd::fcntl(as_raw_fd(), F_GETFD, 0));
  if ((flags & FD_CLOEXEC) != 0) return Ok();
  (void)VESK_TRY(sys::fd::fcntl(as_raw_fd(), F_SETFD, flags | FD_CLOEXEC));
  return Ok();
}

// The mode belongs to the open file description, so duplicates of this descriptor change with it.
core::io::Result<void> FileDesc::set_nonblocking(bool nonblocking) const {
  // FIONBIO reads an int; a bool would leave three bytes the kernel reads
  // undefined.
  int value = nonblocking ? 1 : 0;
  (void)VESK_TRY(sys::fd::ioctl(as_raw_fd(), FIONBIO, &value));
  return Ok();
}

core::io::Result<FileDesc> FileDesc::duplicate() const {
  // The copy has its own lifetime but shares the file position with the original.
  OwnedFd copy = VESK_TRY(fd.try_clone());
  return Ok(FileDesc(::std::move(copy)));
}

// dup2 closes what `target` referred to and leaves it without FD_CLOEXEC, so the new standard
// stream survives exec.
core::io::Result<void> replace_stdio_fd(BorrowedFd target, OwnedFd new_fd) {
  if (new_fd.as_raw_fd() == target.as_raw_fd()) {
    // dup2 of a descriptor onto itself is a no-op; dropping `new_fd` would
    // close the standard descriptor, so it is released instead.
    (void)::std::move(new_fd).into_raw_fd();
    return Ok();
  }
  // `new_fd` is closed when it goes out of scope, after dup2, either way.
  (void)VESK_TRY(sys::fd::dup2(new_fd.as_raw_fd(), target.as_raw_fd()));
  return Ok();
}

} // namespace vesk::std::sys::fd

namespace vesk::core::fmt {

Result Debug<std::sys::fd::FileDesc>::fmt(const std::sys::fd::FileDesc& fd, Formatter& f) {
  return f.debug_tuple_field1_finish("FileDesc", DebugRef(fd.as_inner()));
}

} // namespace vesk::core::fmt

#include "std/src/sys/fd/fd.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/formatter.h"
#include "std/src/sys/fd/syscalls.h"

#include <fcntl.h>
#include <sys/ioctl.h>

namespace vesk::std::sys::fd {

namespace {

usize capped(usize length) { return length < READ_LIMIT ? length : READ_LIMIT; }
int iov_count(usize count) { return static_cast<int>(count < MAX_IOV ? count : MAX_IOV); }

// A successful transfer count is never negative.
core::io::Result<usize> count(core::io::Result<isize> result) {
  if (result.is_err()) [[unlikely]]
    return Err(result.release_error());
  return Ok(static_cast<usize>(result.value()));
}

} // namespace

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
  const int flags = VESK_TRY(sys::fd::fcntl(as_raw_fd(), F_GETFD, 0));
  if ((flags & FD_CLOEXEC) != 0) return Ok();
  (void)VESK_TRY(sys::fd::fcntl(as_raw_fd(), F_SETFD, flags | FD_CLOEXEC));
  return Ok();
}

core::io::Result<void> FileDesc::set_nonblocking(bool nonblocking) const {
  // FIONBIO reads an int; a bool would leave three bytes the kernel reads
  // undefined.
  int value = nonblocking ? 1 : 0;
  (void)VESK_TRY(sys::fd::ioctl(as_raw_fd(), FIONBIO, &value));
  return Ok();
}

core::io::Result<FileDesc> FileDesc::duplicate() const {
  OwnedFd copy = VESK_TRY(fd.try_clone());
  return Ok(FileDesc(::std::move(copy)));
}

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

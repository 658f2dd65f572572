/*
 * Implements the standard streams by wrapping the fixed descriptor number in a temporary
 * `Standard` for each operation and forwarding to FileDesc. The stream objects therefore carry no
 * state. The free functions at the end copy, replace or stand in for a standard descriptor, and
 * there ownership is real: it travels in an OwnedFd.
 */
#include "std/src/sys/stdio/unix.h"

#include "core/src/mem/manually_drop.h"
#include "std/src/fs/file.h"
#include "std/src/fs/open_options.h"
#include "std/src/sys/fd/fd.h"
#include "std/src/sys/fd/syscalls.h"

#include <errno.h>

#include <utility>

namespace vesk::std::sys::stdio {

namespace {

// The descriptor as a FileDesc that is never destroyed, so never closed:
// the operations and their limits are FileDesc's own.
class Standard {
public:
  explicit Standard(os::fd::RawFd fd) : fd_(fd::FileDesc::from_raw_fd(fd)) {}
  const fd::FileDesc& operator*() const { return *fd_; }
  const fd::FileDesc* operator->() const { return &*fd_; }

private:
  // Without ManuallyDrop, the temporary made for each call would close descriptor 0, 1 or 2 as
  // soon as that call ended.
  core::mem::ManuallyDrop<fd::FileDesc> fd_;
};

} // namespace

core::io::Result<usize> Stdin::read(SliceMut<u8> bytes) const { return Standard(0)->read(bytes); }
core::io::Result<usize> Stdin::read_vectored(Slice<core::io::IoSliceMut> slices) const {
  return Standard(0)->read_vectored(slices);
}
core::io::Result<void> Stdin::read_buf(core::io::BorrowedBufCursor cursor) const {
  return Standard(0)->read_buf(cursor);
}

core::io::Result<usize> Stdout::write(Slice<u8> bytes) const { return Standard(1)->write(bytes); }
core::io::Result<usize> Stdout::write_vectored(Slice<core::io::IoSlice> slices) const {
  return Standard(1)->write_vectored(slices);
}

core::io::Result<usize> Stderr::write(Slice<u8> bytes) const { return Standard(2)->write(bytes); }
core::io::Result<usize> Stderr::write_vectored(Slice<core::io::IoSlice> slices) const {
  return Standard(2)->write_vectored(slices);
}

bool is_ebadf(const core::io::Error& error) {
  const Option<i32> code = error.raw_os_error();
  // An error that carries no OS code gives false; the code is read only after the check that it
  // exists.
  return code.is_some() && *code == EBADF;
}

core::io::Result<os::fd::OwnedFd> duplicate_standard(os::fd::RawFd fd) {
  // The minimum of 3 matters when a standard descriptor is closed: with 0 free, a plain dup would
  // return 0 and the copy would become standard input.
  const int copy = VESK_TRY(fd::duplicate_cloexec(fd, 3));
  return Ok(os::fd::OwnedFd::from_raw_fd(copy));
}

core::io::Result<os::fd::OwnedFd> open_dev_null() {
  vesk::std::fs::File file =
      VESK_TRY(vesk::std::fs::OpenOptions().read(true).write(true).open(vesk::std::path::Path("/dev/null")));
  // Hands the descriptor over, so that `file` does not close it on return.
  return Ok(::std::move(file).into_owned_fd());
}

core::io::Result<void> replace_standard(os::fd::RawFd fd, os::fd::OwnedFd replacement) {
  return fd::replace_stdio_fd(os::fd::BorrowedFd::borrow_raw(fd), ::std::move(replacement));
}

} // namespace vesk::std::sys::stdio

/*
 * Routes writes through two guards: the ReentrantLock keeps other threads out, and the RefCell
 * inside it catches overlapping use on the same thread. Handle methods lock and delegate to a
 * temporary StderrLock, whose methods borrow the cell for one call and forward to StderrRaw. Those
 * temporaries live until the return value is built, so the lock covers the entire operation.
 */
#include "std/src/io/stdio/stderr.h"

#include "core/src/fmt/builders.h"
#include "std/src/sys/io/copy_endpoints.h"
#include "std/src/sys/stdio/unix.h"

#include <utility>

namespace vesk::std::io {

// constinit rules out dynamic initialisation, so static constructors elsewhere can already write
// here.
constinit StderrInner Stderr::INSTANCE;

Stderr stderr() { return Stderr(); }

core::io::Result<usize> StderrLock::write(Slice<u8> bytes) { return inner_->borrow_mut()->write(bytes); }
core::io::Result<usize> StderrLock::write_vectored(Slice<core::io::IoSlice> slices) {
  return inner_->borrow_mut()->write_vectored(slices);
}
core::io::Result<void> StderrLock::write_all(Slice<u8> bytes) { return inner_->borrow_mut()->write_all(bytes); }
core::io::Result<void> StderrLock::write_all_vectored(SliceMut<core::io::IoSlice> slices) {
  return inner_->borrow_mut()->write_all_vectored(slices);
}
core::io::Result<void> StderrLock::flush() { return inner_->borrow_mut()->flush(); }

core::io::Result<os::fd::OwnedFd> StderrLock::take_fd() {
  // The duplicate must exist before descriptor 2 is replaced, or the old file would be lost. A
  // failure up to here leaves descriptor 2 untouched.
  os::fd::OwnedFd null = VESK_TRY(sys::stdio::open_dev_null());
  os::fd::OwnedFd detached = VESK_TRY(sys::stdio::duplicate_standard(2));
  // Nothing is buffered, but a write in progress on this thread must not
  // see its descriptor change under it.
  { auto in_use = inner_->borrow_mut(); }
  VESK_TRY(sys::stdio::replace_standard(2, ::std::move(null)));
  return Ok(::std::move(detached));
}

core::io::Result<usize> Stderr::write(Slice<u8> bytes) { return lock().write(bytes); }
core::io::Result<usize> Stderr::write_vectored(Slice<core::io::IoSlice> slices) {
  return lock().write_vectored(slices);
}
core::io::Result<void> Stderr::write_all(Slice<u8> bytes) { return lock().write_all(bytes); }
core::io::Result<void> Stderr::write_all_vectored(SliceMut<core::io::IoSlice> slices) {
  return lock().write_all_vectored(slices);
}
// StderrLock inherits write_fmt, which borrows the cell anew for each piece, so an argument that
// prints to standard error while being formatted finds it free.
core::io::Result<void> Stderr::write_fmt(core::fmt::Arguments args) { return lock().write_fmt(args); }
core::io::Result<void> Stderr::flush() { return lock().flush(); }
core::io::Result<os::fd::OwnedFd> Stderr::take_fd() const { return lock().take_fd(); }

sys::io::kernel_copy::CopyEndpoints StderrLock::properties() const { return sys::io::kernel_copy::fd_properties(2); }

} // namespace vesk::std::io

namespace vesk::core::fmt {

Result Debug<std::io::Stderr>::fmt(const std::io::Stderr&, Formatter& f) {
  return f.debug_struct("Stderr").finish_non_exhaustive();
}
Result Debug<std::io::StderrLock>::fmt(const std::io::StderrLock&, Formatter& f) {
  return f.debug_struct("StderrLock").finish_non_exhaustive();
}

} // namespace vesk::core::fmt

/*
 * Keeps one lazily built line-buffered writer and looks after it from first print to shut-down.
 * Handles lock it, and the lock borrows the cell for single calls into the LineWriter. Whichever
 * of stdout() and cleanup() runs first picks the capacity, 1024 or 0. A writer that cleanup()
 * finds already made is replaced in place, so handles given out earlier stay valid.
 */
#include "std/src/io/stdio/stdout.h"

#include "core/src/fmt/builders.h"
#include "core/src/mem/manually_drop.h"
#include "std/src/sync/once_lock.h"
#include "std/src/sys/io/copy_endpoints.h"
#include "std/src/sys/stdio/unix.h"

#include <new>
#include <utility>

namespace vesk::std::io {

namespace {

using Writer = alloc::io::LineWriter<StdoutRaw>;

constinit sync::OnceLock<core::mem::ManuallyDrop<StdoutInner>> STDOUT;

core::mem::ManuallyDrop<StdoutInner> make_stdout(usize capacity) {
  return core::mem::ManuallyDrop<StdoutInner>(Writer(capacity, StdoutRaw()));
}

} // namespace

Stdout stdout() {
  return Stdout(*STDOUT.get_or_init([] { return make_stdout(STDOUT_BUF_SIZE); }));
}

void cleanup() {
  // Set by the closure, which get_or_init runs only when this very call fills the OnceLock.
  bool created = false;
  StdoutInner& inner = *STDOUT.get_or_init([&] {
    created = true;
    return make_stdout(0);
  });
  // Made unbuffered just now: nothing was buffered. Otherwise the stream
  // may hold text, even when another thread made it while this call tried
  // to: a first print racing the shut-down.
  if (created) return;
  // The lock is re-entrant, so this also succeeds when the calling thread already holds it; the
  // borrow below then guards against a write in progress.
  auto guard = inner.try_lock();
  if (guard.is_none()) return;
  auto writer = (*guard)->borrow_mut();
  // Destroying the old writer writes its buffer out, errors ignored.
  Writer* old = &*writer;
  // The cell holds no live writer until the placement new below has finished, so nothing may come
  // between the two. The borrow is held across both.
  old->~Writer();
  ::new (static_cast<void*>(old)) Writer(0, StdoutRaw());
}

core::io::Result<usize> StdoutLock::write(Slice<u8> bytes) { return inner_->borrow_mut()->write(bytes); }
core::io::Result<usize> StdoutLock::write_vectored(Slice<core::io::IoSlice> slices) {
  return inner_->borrow_mut()->write_vectored(slices);
}
core::io::Result<void> StdoutLock::write_all(Slice<u8> bytes) { return inner_->borrow_mut()->write_all(bytes); }
core::io::Result<void> StdoutLock::write_all_vectored(SliceMut<core::io::IoSlice> slices) {
  return inner_->borrow_mut()->write_all_vectored(slices);
}
core::io::Result<void> StdoutLock::flush() { return inner_->borrow_mut()->flush(); }

core::io::Result<os::fd::OwnedFd> StdoutLock::take_fd() {
  os::fd::OwnedFd null = VESK_TRY(sys::stdio::open_dev_null());
  os::fd::OwnedFd detached = VESK_TRY(sys::stdio::duplicate_standard(1));
  // The buffered text belongs to the old file.
  VESK_TRY(inner_->borrow_mut()->flush());
  // A failed flush returns before this point, leaving descriptor 1 on its old file.
  VESK_TRY(sys::stdio::replace_standard(1, ::std::move(null)));
  return Ok(::std::move(detached));
}

core::io::Result<usize> Stdout::write(Slice<u8> bytes) { return lock().write(bytes); }
core::io::Result<usize> Stdout::write_vectored(Slice<core::io::IoSlice> slices) {
  return lock().write_vectored(slices);
}
core::io::Result<void> Stdout::write_all(Slice<u8> bytes) { return lock().write_all(bytes); }
core::io::Result<void> Stdout::write_all_vectored(SliceMut<core::io::IoSlice> slices) {
  return lock().write_all_vectored(slices);
}
// The cell is borrowed per piece, not for the whole text: an argument that prints while being
// formatted locks again and its output lands between the pieces.
core::io::Result<void> Stdout::write_fmt(core::fmt::Arguments args) { return lock().write_fmt(args); }
core::io::Result<void> Stdout::flush() { return lock().flush(); }
core::io::Result<os::fd::OwnedFd> Stdout::take_fd() const { return lock().take_fd(); }

sys::io::kernel_copy::CopyEndpoints StdoutLock::properties() const { return sys::io::kernel_copy::fd_properties(1); }

} // namespace vesk::std::io

namespace vesk::core::fmt {

// Takes no lock, so a handle can be debug-printed while another thread holds the stream.
Result Debug<std::io::Stdout>::fmt(const std::io::Stdout&, Formatter& f) {
  return f.debug_struct("Stdout").finish_non_exhaustive();
}
Result Debug<std::io::StdoutLock>::fmt(const std::io::StdoutLock&, Formatter& f) {
  return f.debug_struct("StdoutLock").finish_non_exhaustive();
}

} // namespace vesk::core::fmt

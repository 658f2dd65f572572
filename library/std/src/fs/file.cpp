/*
 * Carries out file operations on an owned descriptor, mostly by making a system call on the raw
 * number and turning a failure into an io error. The positioned transfers loop until the whole
 * buffer is done, and the read-to-end calls first estimate what is left so they can reserve memory
 * once. The file position lives in the kernel, so seeking affects later sequential reads and
 * writes. Debug output for File and Dir shares one helper that asks the kernel about the
 * descriptor.
 */
#include "std/src/fs/file.h"

#include "alloc/src/io/error.h"
#include "core/src/fmt/builders.h"
#include "core/src/num/int_error.h"
#include "std/src/fs/fs.h"
#include "std/src/sys/fd/syscalls.h"
#include "std/src/sys/fs/constants.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/helpers/small_c_string.h"

#include <limits>

namespace vesk::std::fs {

core::io::Result<File> OpenOptions::open(path::Path path) const {
  return sys::helpers::run_with_cstr(path.as_bytes(), [&](core::ffi::CStr name) -> core::io::Result<File> {
    return Ok(File(VESK_TRY(sys::fs::open_c(name, inner_))));
  });
}

core::io::Result<File> File::open(path::Path path) { return OpenOptions().read(true).open(path); }
core::io::Result<File> File::create(path::Path path) {
  // An existing file loses its contents at this open, before anything is written.
  return OpenOptions().write(true).create(true).truncate(true).open(path);
}
core::io::Result<File> File::create_new(path::Path path) {
  // Opens for reading too, unlike create. An existing name makes the open fail, so there is
  // nothing to truncate.
  return OpenOptions().read(true).write(true).create_new(true).open(path);
}

core::io::Result<File> File::try_clone() const {
  // A duplicated descriptor refers to the same open file description, so the clone and the
  // original share one position and one flock lock.
  sys::fd::FileDesc copy = VESK_TRY(inner_.duplicate());
  return Ok(File(::std::move(copy).into_inner()));
}

core::io::Result<Metadata> File::metadata() const { return Ok(Metadata(VESK_TRY(sys::fs::fstat(as_raw_fd())))); }

core::io::Result<void> File::set_len(u64 size) const {
  // ftruncate64 takes a signed length. A size of 2^63 would become negative in the cast below, so
  // anything above 2^63 - 1 is refused before the call.
  if (size > static_cast<u64>(::std::numeric_limits<i64>::max()))
    return Err(alloc::io::new_error(core::io::ErrorKind::InvalidInput,
                                    core::num::TryFromIntError(core::num::IntErrorKind::PosOverflow)));
  // The call is passed to cvt_r as a lambda so that it can be made again when a signal interrupts
  // it; setting the same length twice does no harm.
  const int fd = as_raw_fd();
  (void)VESK_TRY(sys::pal::cvt_r([&] { return sys::fs::syscalls().ftruncate64(fd, static_cast<i64>(size)); }));
  return Ok();
}

core::io::Result<void> File::sync_all() const {
  // fsync waits for the data and the metadata, while the fdatasync used by sync_data may skip
  // metadata not needed to read the data back, such as the modification time.
  const int fd = as_raw_fd();
  (void)VESK_TRY(sys::pal::cvt_r([&] { return sys::fs::syscalls().fsync(fd); }));
  return Ok();
}

core::io::Result<void> File::sync_data() const {
  const int fd = as_raw_fd();
  (void)VESK_TRY(sys::pal::cvt_r([&] { return sys::fs::syscalls().fdatasync(fd); }));
  return Ok();
}

core::io::Result<void> File::set_permissions(Permissions permissions) const {
  const int fd = as_raw_fd();
  (void)VESK_TRY(sys::pal::cvt_r([&] { return sys::fs::syscalls().fchmod(fd, permissions.mode()); }));
  return Ok();
}

core::io::Result<void> File::set_times(FileTimestamps times) const {
  // Kept in a local so the array is still there during the call. futimens reads two entries, the
  // access time first and then the modification time.
  const detail::TimespecPair t = detail::to_timespecs(times);
  (void)VESK_TRY(sys::fs::futimens(as_raw_fd(), t.times));
  return Ok();
}

// Waits until the lock is free. The lock is advisory: it holds back only others that also use
// flock.
core::io::Result<void> File::lock() const {
  (void)VESK_TRY(sys::fs::flock(as_raw_fd(), sys::fs::LOCK_EXCLUSIVE));
  return Ok();
}
core::io::Result<void> File::lock_shared() const {
  (void)VESK_TRY(sys::fs::flock(as_raw_fd(), sys::fs::LOCK_SHARED));
  return Ok();
}
core::io::Result<void> File::unlock() const {
  (void)VESK_TRY(sys::fs::flock(as_raw_fd(), sys::fs::LOCK_UNLOCK));
  return Ok();
}

namespace {
// The non-blocking bit makes flock return at once when another holder is in the way. That one
// outcome becomes WouldBlock, and other failures keep their OS error.
Result<void, TryLockError> try_flock(int fd, int operation) {
  core::io::Result<int> locked = sys::fs::flock(fd, operation | sys::fs::LOCK_NONBLOCKING);
  if (locked.is_ok()) return Ok();
  if (locked.error().kind() == core::io::ErrorKind::WouldBlock) return Err(TryLockError::WouldBlock());
  return Err(TryLockError::Error(locked.release_error()));
}
} // namespace

Result<void, TryLockError> File::try_lock() const { return try_flock(as_raw_fd(), sys::fs::LOCK_EXCLUSIVE); }
Result<void, TryLockError> File::try_lock_shared() const { return try_flock(as_raw_fd(), sys::fs::LOCK_SHARED); }

core::io::Result<void> File::read_exact_at(SliceMut<u8> buf, u64 offset) const {
  usize done = 0;
  while (done < buf.len()) {
    // Resumes where the last read stopped: for 10 bytes at offset 100, a first read of 4 leaves 6
    // to fetch at offset 104. An empty buffer makes no call and succeeds.
    core::io::Result<usize> n = read_at(SliceMut<u8>(buf.data() + done, buf.len() - done), offset + done);
    if (n.is_err()) {
      // An interrupted call moved nothing, so done stays as it is and the same range is tried
      // again.
      if (n.error().is_interrupted()) continue;
      return Err(n.release_error());
    }
    // Zero bytes for a non-empty range means the file ended early; without this check the loop
    // would never finish. Bytes read so far stay in the buffer.
    if (n.value() == 0) return Err(core::io::Error::from_static_message(core::io::READ_EXACT_EOF));
    done += n.value();
  }
  return Ok();
}

core::io::Result<void> File::write_all_at(Slice<u8> buf, u64 offset) const {
  usize done = 0;
  while (done < buf.len()) {
    core::io::Result<usize> n = write_at(Slice<u8>(buf.data() + done, buf.len() - done), offset + done);
    if (n.is_err()) {
      if (n.error().is_interrupted()) continue;
      // Earlier rounds may already have written part of the buffer. Those bytes stay in the file,
      // and the error does not say how many there were.
      return Err(n.release_error());
    }
    // A write that accepts nothing would repeat for ever, so it ends as an error.
    if (n.value() == 0) return Err(core::io::Error::from_static_message(core::io::WRITE_ALL_EOF));
    done += n.value();
  }
  return Ok();
}

Option<usize> File::buffer_capacity_required() const {
  const core::io::Result<sys::fs::FileAttr> attr = sys::fs::fstat(as_raw_fd());
  // None means that no estimate is possible, not that reading fails: the callers then skip the
  // reservation and read anyway.
  if (attr.is_err()) return None;
  const core::io::Result<i64> position = sys::fs::lseek64(as_raw_fd(), 0, sys::fs::SEEK_FROM_CURRENT);
  // Pipes and sockets end up here because they cannot seek.
  if (position.is_err()) return None;
  const i64 size = attr.value().stat.st_size;
  // Size 1000 at position 300 gives 700. A position past the end gives 0, where a plain
  // subtraction would go negative and become a huge usize.
  return size > position.value() ? static_cast<usize>(size - position.value()) : 0;
}

core::io::Result<usize> File::read_to_end(alloc::vec::Vec<u8>& buf) {
  const Option<usize> hint = buffer_capacity_required();
  // Reserving first reports a lack of memory before any byte is consumed. The estimate can be out
  // of date by the time of the read, since the file may grow or shrink in between.
  if (hint.is_some() && buf.try_reserve(*hint).is_err()) return Err(core::io::Error(core::io::ErrorKind::OutOfMemory));
  return alloc::io::default_read_to_end(*this, buf, hint);
}

core::io::Result<usize> File::read_to_string(alloc::string::String& buf) {
  const Option<usize> hint = buffer_capacity_required();
  // Reserving through the byte vector changes only its capacity, so the text already in the string
  // stays valid UTF-8.
  if (hint.is_some() && buf.as_mut_vec().try_reserve(*hint).is_err())
    return Err(core::io::Error(core::io::ErrorKind::OutOfMemory));
  return alloc::io::default_read_to_string(*this, buf, hint);
}

core::io::Result<u64> File::seek(core::io::SeekOrigin origin) {
  int whence = sys::fs::SEEK_FROM_START;
  switch (origin.whence) {
  case core::io::SeekOrigin::Whence::Start: whence = sys::fs::SEEK_FROM_START; break;
  case core::io::SeekOrigin::Whence::End: whence = sys::fs::SEEK_FROM_END; break;
  case core::io::SeekOrigin::Whence::Current: whence = sys::fs::SEEK_FROM_CURRENT; break;
  }
  // The offset is signed, as End and Current may go backwards. The kernel refuses a move to before
  // the start, so a successful position is not negative and the cast below keeps its value.
  const i64 position = VESK_TRY(sys::fs::lseek64(as_raw_fd(), origin.signed_offset(), whence));
  return Ok(static_cast<u64>(position));
}

core::io::Result<u64> File::stream_position() {
  // Moving by 0 from the current position changes nothing and returns where it is.
  const i64 position = VESK_TRY(sys::fs::lseek64(as_raw_fd(), 0, sys::fs::SEEK_FROM_CURRENT));
  return Ok(static_cast<u64>(position));
}

core::io::Result<u64> File::stream_len() {
  const core::io::Result<sys::fs::FileAttr> attr = sys::fs::fstat(as_raw_fd());
  // A size of 0 is not taken as final, since files under /proc and block devices report it
  // whatever they hold. Those, a truly empty file and a failed fstat all go on to the Seek
  // version.
  if (attr.is_ok() && attr.value().stat.st_size != 0) return Ok(static_cast<u64>(attr.value().stat.st_size));
  return Seek::stream_len();
}

} // namespace vesk::std::fs

namespace vesk::core::fmt {

Result Debug<std::fs::OpenOptions>::fmt(const std::fs::OpenOptions& options, Formatter& f) {
  const std::sys::fs::OpenOptions& o = options.as_inner();
  return f.debug_struct("OpenOptions")
      .field("read", o.read)
      .field("write", o.write)
      .field("append", o.append)
      .field("truncate", o.truncate)
      .field("create", o.create)
      .field("create_new", o.create_new)
      .field("custom_flags", o.custom_flags)
      .field("mode", o.mode)
      .finish();
}

} // namespace vesk::core::fmt

namespace vesk::std::fs::detail {

namespace {
// The name /proc/self/fd gives for the descriptor, when it has one.
struct LinkName {
  // readlink adds no terminator, so the length is carried beside the bytes. It also cuts a longer
  // name at the buffer size without an error.
  char bytes[4096];
  usize len;
};
// On false, out is left unfilled and must not be read.
bool read_fd_link(int fd, LinkName& out) {
  // "/proc/self/fd/" and the number, with a leading minus for a negative
  // one (which then simply does not resolve).
  char name[32] = "/proc/self/fd/";
  // The length of "/proc/self/fd/". With a sign, ten digits and the terminator the name needs at
  // most 26 of the 32 bytes.
  usize at = 14;
  // Widened before the minus because negating the smallest int overflows: -2147483648 becomes
  // 2147483648 here.
  u64 magnitude = fd < 0 ? static_cast<u64>(-static_cast<i64>(fd)) : static_cast<u64>(fd);
  if (fd < 0) name[at++] = '-';
  char digits[20];
  usize count = 0;
  // Digits come out lowest first, so 305 is stored as 5, 0, 3 and copied backwards below. The body
  // runs at least once, which gives descriptor 0 its digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count != 0) name[at++] = digits[--count];
  name[at] = 0;
  const core::io::Result<isize> n = sys::fs::readlink(name, out.bytes, sizeof out.bytes);
  if (n.is_err()) return false;
  out.len = static_cast<usize>(n.value());
  return true;
}
} // namespace

core::fmt::Result debug_descriptor(Str name, int fd, core::fmt::Formatter& f) {
  using namespace core::fmt;
  DebugStruct out = f.debug_struct(name);
  out.field("fd", fd);
  LinkName link;
  // A failed lookup only leaves the path out, so even a closed descriptor can be printed with its
  // number.
  if (read_fd_link(fd, link)) {
    const std::path::Path path =
        std::path::Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(link.bytes), link.len));
    out.field("path", path);
  }
  namespace bits = std::sys::fs;
  const core::io::Result<int> flags = std::sys::fd::fcntl(fd, bits::GET_STATUS_FLAGS, 0);
  if (flags.is_ok()) {
    // The access mode is a small number, not a set of separate bits: on Linux read-only is 0,
    // write-only 1 and read-write 2. It is therefore masked and compared as a whole, and the
    // remaining value 3 prints neither field.
    const int mode = flags.value() & bits::OPEN_ACCESS_MASK;
    if (mode == bits::OPEN_READ_ONLY || mode == bits::OPEN_WRITE_ONLY || mode == bits::OPEN_READ_WRITE) {
      // Read-write differs from both single modes, so it makes both true.
      const bool read = mode != bits::OPEN_WRITE_ONLY, write = mode != bits::OPEN_READ_ONLY;
      out.field("read", read).field("write", write);
    }
  }
  return out.finish();
}
} // namespace vesk::std::fs::detail

namespace vesk::core::fmt {

Result Debug<std::fs::File>::fmt(const std::fs::File& file, Formatter& f) {
  return std::fs::detail::debug_descriptor("File", file.as_raw_fd(), f);
}

Result Display<std::fs::TryLockError>::fmt(const std::fs::TryLockError& error, Formatter& f) {
  if (error.is_would_block()) return f.write_str("lock acquisition failed because the operation would block");
  // The OS error itself is left out of this text; the Debug form prints it.
  return f.write_str("lock acquisition failed due to I/O error");
}

Result Debug<std::fs::TryLockError>::fmt(const std::fs::TryLockError& error, Formatter& f) {
  // Goes through the Debug form of a string, so the word is printed in quotes.
  if (error.is_would_block()) return Debug<Str>::fmt("WouldBlock", f);
  return Debug<core::io::Error>::fmt(*error.error(), f);
}

} // namespace vesk::core::fmt

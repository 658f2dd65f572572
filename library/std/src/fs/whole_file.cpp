#include "std/src/fs/whole_file.h"

#include "alloc/src/io/read.h"
#include "std/src/fs/file.h"
#include "std/src/sys/fs/file_attr.h"

#include <limits>

namespace vesk::std::fs {

namespace {
// The size the file reports, for the exact allocation and the read's hint;
// none when its metadata cannot be read (the read then grows as it goes).
Option<u64> reported_size(const File& file) {
  const core::io::Result<sys::fs::FileAttr> attr = sys::fs::fstat(file.as_raw_fd());
  if (attr.is_err()) return None;
  return static_cast<u64>(attr.value().stat.st_size);
}

// Room for exactly `size` more bytes; OutOfMemory when that cannot be had.
core::io::Result<void> reserve_exactly(alloc::vec::Vec<u8>& bytes, u64 size) {
  if (size > static_cast<u64>(::std::numeric_limits<i64>::max()) ||
      bytes.try_reserve_exact(static_cast<usize>(size)).is_err())
    return Err(core::io::Error(core::io::ErrorKind::OutOfMemory));
  return Ok();
}

Option<usize> hint_of(Option<u64> size) {
  if (size.is_none()) return None;
  return static_cast<usize>(*size);
}
} // namespace

core::io::Result<alloc::vec::Vec<u8>> read(path::Path path) {
  File file = VESK_TRY(File::open(path));
  const Option<u64> size = reported_size(file);
  alloc::vec::Vec<u8> bytes;
  if (size.is_some()) VESK_TRY(reserve_exactly(bytes, *size));
  (void)VESK_TRY(alloc::io::default_read_to_end(file, bytes, hint_of(size)));
  return Ok(::std::move(bytes));
}

core::io::Result<alloc::string::String> read_to_string(path::Path path) {
  File file = VESK_TRY(File::open(path));
  const Option<u64> size = reported_size(file);
  alloc::string::String text;
  if (size.is_some()) VESK_TRY(reserve_exactly(text.as_mut_vec(), *size));
  (void)VESK_TRY(alloc::io::default_read_to_string(file, text, hint_of(size)));
  return Ok(::std::move(text));
}

core::io::Result<void> write(path::Path path, Slice<u8> contents) {
  File file = VESK_TRY(File::create(path));
  return file.write_all(contents);
}

} // namespace vesk::std::fs

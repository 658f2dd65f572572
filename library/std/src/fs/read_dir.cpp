/*
 * Opens a directory stream and turns its records one by one into entries that own their names.
 * `read_dir` puts the stream and the path in one shared record, `next` advances the stream and
 * hands each entry a reference to that record, and the entry's later queries go back through it.
 * `path` works from the stored text alone, while `metadata` asks the kernel by descriptor and
 * name.
 */
#include "std/src/fs/read_dir.h"

#include "core/src/fmt/builders.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/helpers/small_c_string.h"

namespace vesk::std::fs {

core::io::Result<ReadDir> read_dir(path::Path path) {
  return sys::helpers::run_with_cstr(path.as_bytes(), [&](core::ffi::CStr name) -> core::io::Result<ReadDir> {
    sys::fs::DirStream stream = VESK_TRY(sys::fs::DirStream::open(name));
    // The path is kept as given, not made absolute: `read_dir("src")` yields paths such as
    // "src/a", which follow a later change of working directory, while `metadata` stays with the
    // opened directory.
    return Ok(ReadDir(alloc::sync::Arc<detail::InnerReadDir>::make(::std::move(stream), path::PathBuf::from(path))));
  });
}

Option<core::io::Result<DirEntry>> ReadDir::next() {
  if (end_of_stream_) return None;
  core::io::Result<Option<sys::fs::RawDirEntry>> entry = inner_->dirp.next();
  if (entry.is_err()) {
    // Set before the error is handed out, so the next call returns none without touching the
    // stream again.
    end_of_stream_ = true;
    return core::io::Result<DirEntry>(Err(entry.release_error()));
  }
  if (entry.value().is_none()) {
    end_of_stream_ = true;
    return None;
  }
  // `raw` points into the local `entry`, so the name has to be copied before this function
  // returns; the DirEntry constructor does that.
  const sys::fs::RawDirEntry& raw = *entry.value();
  // Built in place, in the caller's object: a listing of 100,000 names
  // moves no entry through a temporary.
  return Option<core::io::Result<DirEntry>>(::std::in_place, ::std::in_place, inner_.clone(), raw.name, raw.ino,
                                            raw.d_type);
}

path::PathBuf DirEntry::path() const { return dir_->root.join(path::Path(file_name_ref())); }

core::io::Result<Metadata> DirEntry::metadata() const {
  const int fd = VESK_TRY(dir_->dirp.fd());
  return Ok(Metadata(VESK_TRY(sys::fs::lstat_at(fd, name_.as_c_str()))));
}

core::io::Result<FileType> DirEntry::file_type() const {
  // No bits means the record's type byte did not settle the type; the answer then costs a metadata
  // query, which can fail.
  const Option<u32> bits = sys::fs::file_type_of_d_type(d_type_);
  if (bits.is_some()) return Ok(FileType(*bits));
  return Ok(VESK_TRY(metadata()).file_type());
}

} // namespace vesk::std::fs

namespace vesk::core::fmt {

Result Debug<std::fs::DirEntry>::fmt(const std::fs::DirEntry& entry, Formatter& f) {
  const std::path::PathBuf path = entry.path();
  return f.debug_tuple("DirEntry").field(path).finish();
}

Result Debug<std::fs::ReadDir>::fmt(const std::fs::ReadDir& dir, Formatter& f) {
  const std::path::Path root = dir.root();
  return f.debug_tuple("ReadDir").field(root).finish();
}

} // namespace vesk::core::fmt

/*
 * Converts stored stat and statx fields into SystemTime values and writes the Debug forms of the
 * metadata types. The three time getters share time_of, which checks the raw parts. The Debug
 * forms nest: Metadata prints its Permissions, which prints a FilePermissions wrapper, which
 * prints the Mode text.
 */
#include "std/src/fs/metadata.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::std::fs {

namespace {
core::io::Result<SystemTime> time_of(i64 sec, i64 nsec) {
  const sys::pal::time::Timespec t = VESK_TRY(sys::pal::time::Timespec::from_parts(sec, nsec));
  return Ok(SystemTime::from_timespec(t));
}
} // namespace

core::io::Result<SystemTime> Metadata::modified() const {
  return time_of(attr_.stat.st_mtim.tv_sec, attr_.stat.st_mtim.tv_nsec);
}
core::io::Result<SystemTime> Metadata::accessed() const {
  return time_of(attr_.stat.st_atim.tv_sec, attr_.stat.st_atim.tv_nsec);
}
core::io::Result<SystemTime> Metadata::created() const {
  if (attr_.statx_extra_fields.is_none())
    return Err(core::io::Error::from_static_message(core::io::CREATION_TIME_NOT_ON_PLATFORM));
  const sys::fs::StatxExtraFields& extra = *attr_.statx_extra_fields;
  // statx sets a bit in stx_mask for each field it filled in; without this one the btime fields
  // hold no birth time.
  if ((extra.stx_mask & sys::fs::STATX_BIRTH_TIME) == 0)
    return Err(core::io::Error::from_static_message(core::io::CREATION_TIME_NOT_ON_FILESYSTEM));
  return time_of(extra.btime_sec, extra.btime_nsec);
}

} // namespace vesk::std::fs

namespace vesk::core::fmt {

namespace {
namespace bits = std::sys::fs;

// The type letter of the types `ls -l` shows; none for the others.
char type_letter(u32 mode) {
  // The type is one value within the mask, not a set of separate flags, so it is compared whole.
  switch (mode & bits::MODE_TYPE_MASK) {
  case bits::MODE_FIFO: return 'p';
  case bits::MODE_CHAR_DEVICE: return 'c';
  case bits::MODE_DIRECTORY: return 'd';
  case bits::MODE_BLOCK_DEVICE: return 'b';
  case bits::MODE_REGULAR: return '-';
  case bits::MODE_SYMLINK: return 'l';
  default: return 0;
  }
}
} // namespace

Result Debug<std::fs::Mode>::fmt(const std::fs::Mode& mode, Formatter& f) {
  const u32 m = mode.mode;
  // The width covers the digits after the literal 0o, so a directory with mode 040755 prints as
  // 0o040755.
  VESK_TRY(f.write_fmt(format_args<"0o{:06o}">(m)));
  const char type = type_letter(m);
  // Types without a letter, sockets among them, print the octal number alone.
  if (type == 0) return Ok();
  // Holds a space, the opening parenthesis, the type letter, nine permission characters and the
  // closing parenthesis. It is written by its size, without a terminating NUL.
  char text[13] = {' ', '(', type};
  const char rwx[3] = {'r', 'w', 'x'};
  // Walks from owner read (0400) down to other execute (0001). For 0644, i = 0, 1, 3 and 6 find
  // their bit set, giving rw-r--r--.
  for (int i = 0; i < 9; ++i) text[3 + i] = (m & (0400u >> i)) != 0 ? rwx[i % 3] : '-';
  // The special bits take the execute positions: lower case when execute
  // is set too.
  if ((m & bits::MODE_SET_UID) != 0) text[5] = (m & bits::MODE_OWNER_EXECUTE) != 0 ? 's' : 'S';
  if ((m & bits::MODE_SET_GID) != 0) text[8] = (m & bits::MODE_GROUP_EXECUTE) != 0 ? 's' : 'S';
  // Shown for directories alone: 041777 ends as (drwxrwxrwt), while a regular file keeps its plain
  // x or -.
  if ((m & bits::MODE_STICKY) != 0 && (m & bits::MODE_TYPE_MASK) == bits::MODE_DIRECTORY)
    text[11] = (m & bits::MODE_OTHER_EXECUTE) != 0 ? 't' : 'T';
  text[12] = ')';
  return f.write_str(Str::from_utf8_unchecked(text, sizeof text));
}

Result Debug<std::fs::FileType>::fmt(const std::fs::FileType& type, Formatter& f) {
  const bool is_file = type.is_file(), is_dir = type.is_dir(), is_symlink = type.is_symlink();
  return f.debug_struct("FileType")
      .field("is_file", is_file)
      .field("is_dir", is_dir)
      .field("is_symlink", is_symlink)
      .finish_non_exhaustive();
}

namespace {
// Exists for the Debug output, supplying the named inner struct that Permissions prints around its
// mode.
struct FilePermissions {
  std::fs::Mode mode;
};
} // namespace
template <> struct Debug<FilePermissions> {
  static Result fmt(const FilePermissions& p, Formatter& f) {
    return f.debug_struct_field1_finish("FilePermissions", "mode", DebugRef(p.mode));
  }
};

Result Debug<std::fs::Permissions>::fmt(const std::fs::Permissions& permissions, Formatter& f) {
  // The inner braces build the Mode, the outer ones the wrapper. The temporary lives until the
  // whole call has finished, so the reference to it stays valid.
  return f.debug_tuple_field1_finish("Permissions", DebugRef(FilePermissions{{permissions.mode()}}));
}

Result Debug<std::fs::Metadata>::fmt(const std::fs::Metadata& metadata, Formatter& f) {
  const std::fs::FileType type = metadata.file_type();
  const std::fs::Permissions permissions = metadata.permissions();
  const u64 len = metadata.len();
  DebugStruct out = f.debug_struct("Metadata");
  out.field("file_type", type).field("permissions", permissions).field("len", len);
  // A time that cannot be read is skipped and its error dropped, so one bad timestamp does not
  // make the formatting fail.
  const auto modified = metadata.modified();
  if (modified.is_ok()) out.field("modified", modified.value());
  const auto accessed = metadata.accessed();
  if (accessed.is_ok()) out.field("accessed", accessed.value());
  const auto created = metadata.created();
  if (created.is_ok()) out.field("created", created.value());
  return out.finish_non_exhaustive();
}

} // namespace vesk::core::fmt

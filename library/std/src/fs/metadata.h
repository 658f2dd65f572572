// Metadata, FileType, Permissions and FileTimestamps: what the library
// reports about a file, and the times it sets.
//
// Metadata holds the attributes the kernel reported (sys/fs/file_attr.h):
// type, permissions, size, owner, times and the raw stat fields. The
// modification and access times fail with "invalid timestamp"
// (InvalidData) for a nanosecond field the kernel should never give;
// `created` fails with "creation time is not available on this platform
// currently" when the attributes did not come from statx, and with
// "creation time is not available for the filesystem" when statx did not
// report a birth time (both Unsupported).
//
// FileType is the mode's type bits; Permissions the whole mode word.
// `readonly` means no write bit at all; `set_readonly(true)` clears the
// three write bits, `set_readonly(false)` sets all three (as chmod a+w).
//
// Debug forms: Metadata { file_type, permissions, len, modified, accessed,
// created, .. } (the times only when available); FileType { is_file,
// is_dir, is_symlink, .. }; Permissions(FilePermissions { mode: 0o100644
// (-rw-r--r--) }). Nothing here allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "std/src/sys/fs/constants.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/time/system_time.h"

namespace vesk::std::fs {

using time::SystemTime;

// The mode word, for Debug: "0o100644 (-rw-r--r--)".
struct Mode {
  u32 mode;
};

class [[gnu::visibility("default")]] FileType {
public:
  explicit constexpr FileType(u32 mode) : mode_(mode & sys::fs::MODE_TYPE_MASK) {}
  constexpr bool is_file() const { return mode_ == sys::fs::MODE_REGULAR; }
  constexpr bool is_dir() const { return mode_ == sys::fs::MODE_DIRECTORY; }
  constexpr bool is_symlink() const { return mode_ == sys::fs::MODE_SYMLINK; }
  constexpr bool is_fifo() const { return mode_ == sys::fs::MODE_FIFO; }
  constexpr bool is_char_device() const { return mode_ == sys::fs::MODE_CHAR_DEVICE; }
  constexpr bool is_block_device() const { return mode_ == sys::fs::MODE_BLOCK_DEVICE; }
  constexpr bool is_socket() const { return mode_ == sys::fs::MODE_SOCKET; }
  constexpr u32 bits() const { return mode_; }
  friend constexpr bool operator==(FileType, FileType) = default;

private:
  u32 mode_;
};

class [[gnu::visibility("default")]] Permissions {
public:
  static constexpr Permissions from_mode(u32 mode) { return Permissions(mode); }
  constexpr u32 mode() const { return mode_; }
  constexpr void set_mode(u32 mode) { mode_ = mode; }
  constexpr bool readonly() const { return (mode_ & 0222) == 0; }
  constexpr void set_readonly(bool readonly) {
    if (readonly)
      mode_ &= ~0222u;
    else
      mode_ |= 0222u;
  }
  friend constexpr bool operator==(Permissions, Permissions) = default;

private:
  explicit constexpr Permissions(u32 mode) : mode_(mode) {}
  u32 mode_;
};

// The access and modification times to set; an absent one is left as it
// is.
class [[gnu::visibility("default")]] FileTimestamps {
public:
  constexpr FileTimestamps() = default;
  constexpr FileTimestamps& set_accessed(SystemTime t) {
    accessed_ = t;
    return *this;
  }
  constexpr FileTimestamps& set_modified(SystemTime t) {
    modified_ = t;
    return *this;
  }
  constexpr Option<SystemTime> accessed() const { return accessed_; }
  constexpr Option<SystemTime> modified() const { return modified_; }

private:
  Option<SystemTime> accessed_;
  Option<SystemTime> modified_;
};

class [[gnu::visibility("default")]] Metadata {
public:
  explicit Metadata(const sys::fs::FileAttr& attr) : attr_(attr) {}

  FileType file_type() const { return FileType(attr_.stat.st_mode); }
  bool is_file() const { return file_type().is_file(); }
  bool is_dir() const { return file_type().is_dir(); }
  bool is_symlink() const { return file_type().is_symlink(); }
  u64 len() const { return static_cast<u64>(attr_.stat.st_size); }
  Permissions permissions() const { return Permissions::from_mode(attr_.stat.st_mode); }

  core::io::Result<SystemTime> modified() const;
  core::io::Result<SystemTime> accessed() const;
  core::io::Result<SystemTime> created() const;

  // The raw stat fields.
  u64 dev() const { return attr_.stat.st_dev; }
  u64 ino() const { return attr_.stat.st_ino; }
  u32 mode() const { return attr_.stat.st_mode; }
  u64 nlink() const { return attr_.stat.st_nlink; }
  u32 uid() const { return attr_.stat.st_uid; }
  u32 gid() const { return attr_.stat.st_gid; }
  u64 rdev() const { return attr_.stat.st_rdev; }
  u64 size() const { return len(); }
  i64 atime() const { return attr_.stat.st_atim.tv_sec; }
  i64 atime_nsec() const { return attr_.stat.st_atim.tv_nsec; }
  i64 mtime() const { return attr_.stat.st_mtim.tv_sec; }
  i64 mtime_nsec() const { return attr_.stat.st_mtim.tv_nsec; }
  i64 ctime() const { return attr_.stat.st_ctim.tv_sec; }
  i64 ctime_nsec() const { return attr_.stat.st_ctim.tv_nsec; }
  u64 blksize() const { return static_cast<u64>(attr_.stat.st_blksize); }
  u64 blocks() const { return static_cast<u64>(attr_.stat.st_blocks); }

  const sys::fs::FileAttr& as_inner() const { return attr_; }

private:
  sys::fs::FileAttr attr_;
};

} // namespace vesk::std::fs

namespace vesk::core::fmt {
template <> struct Debug<std::fs::Mode> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::Mode& mode, Formatter& f);
};
template <> struct Debug<std::fs::FileType> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::FileType& type, Formatter& f);
};
template <> struct Debug<std::fs::Permissions> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::Permissions& permissions, Formatter& f);
};
template <> struct Debug<std::fs::Metadata> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::Metadata& metadata, Formatter& f);
};
} // namespace vesk::core::fmt

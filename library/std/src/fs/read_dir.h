// ReadDir and DirEntry: listing a directory.
//
// `read_dir(path)` opens the directory (opendir); its failure is the OS
// error. The ReadDir yields each entry other than "." and "..", in the
// kernel's order, as a DirEntry or, when reading fails, an error (after
// which it yields nothing more). It is advanced by one thread at a time;
// `for (auto entry : dir)` walks it.
//
// The open stream and the path that was opened live in one shared record;
// the ReadDir and every DirEntry hold a reference to it (an Arc), so an
// entry kept after its ReadDir is gone still answers `path` and
// `metadata`. The stream is closed exactly once, when the last of them is
// destroyed (a failing close is ignored: a destructor must not panic).
//
// A DirEntry owns a copy of its name (inside it for names of up to 47
// bytes, allocated beyond); `path` allocates the
// joined path, `file_name` a copy of the name. `metadata` does not follow
// a final symbolic link (statx, else fstatat64, relative to the stream's
// descriptor, so it names this directory's entry even if the directory was
// renamed meanwhile). `file_type` comes from the directory record where the
// file system fills its type byte, and from `metadata` otherwise.
//
// Debug: ReadDir("dir"), DirEntry("dir/name").
#pragma once

#include "alloc/src/ffi/c_string.h"
#include "alloc/src/ffi/os_str.h"
#include "alloc/src/sync/arc.h"
#include "alloc/src/vec/vec.h"
#include "core/src/ffi/c_str.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/iter/next_range.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"
#include "std/src/fs/metadata.h"
#include "std/src/path/path.h"
#include "std/src/sys/fs/dir_stream.h"

#include <utility>

namespace vesk::std::fs {

namespace detail {
// The record shared by a ReadDir and its entries.
struct InnerReadDir {
  InnerReadDir(sys::fs::DirStream stream, path::PathBuf opened)
      : dirp(::std::move(stream)), root(::std::move(opened)) {}
  // Advanced only by the ReadDir, one thread at a time; the entries use
  // only its descriptor.
  mutable sys::fs::DirStream dirp;
  path::PathBuf root;
};

// An entry's name with its NUL: inside the entry when it is short (most
// names are), so listing a directory allocates nothing per entry; on the
// heap otherwise.
class EntryName {
public:
  static constexpr usize INLINE = 47;
  // `bytes` holds no NUL (a directory record's name never does).
  explicit EntryName(Slice<u8> bytes) : len_(bytes.len()) {
    if (bytes.len() <= INLINE) {
      copy_short(bytes);
      inline_[bytes.len()] = 0;
    } else {
      heap_ = alloc::ffi::CString::from_vec_unchecked(alloc::vec::Vec<u8>::from_slice(bytes));
    }
  }
  core::ffi::CStr as_c_str() const {
    if (heap_.is_some()) return heap_->as_c_str();
    return core::ffi::CStr::from_bytes_with_nul_unchecked(Slice<u8>(inline_, len_ + 1));
  }
  Slice<u8> as_bytes() const { return heap_.is_some() ? heap_->as_c_str().to_bytes() : Slice<u8>(inline_, len_); }

private:
  // A name of at most INLINE bytes copied with two overlapping moves of the
  // largest power of two that fits, inline: most names are short, and a
  // call to memcpy per entry shows in a listing.
  void copy_short(Slice<u8> bytes) {
    const u8* from = bytes.data();
    const usize n = bytes.len();
    if (n >= 16) {
      __builtin_memcpy(inline_, from, 16);
      if (n > 32) __builtin_memcpy(inline_ + 16, from + 16, 16);
      __builtin_memcpy(inline_ + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
      __builtin_memcpy(inline_, from, 8);
      __builtin_memcpy(inline_ + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      __builtin_memcpy(inline_, from, 4);
      __builtin_memcpy(inline_ + n - 4, from + n - 4, 4);
    } else {
      for (usize i = 0; i < n; ++i) inline_[i] = from[i];
    }
  }

  usize len_;
  Option<alloc::ffi::CString> heap_;
  u8 inline_[INLINE + 1];
};
} // namespace detail

class [[gnu::visibility("default")]] DirEntry {
public:
  // The name is copied from the directory record straight into the entry.
  DirEntry(alloc::sync::Arc<detail::InnerReadDir> dir, Slice<u8> name, u64 ino, u8 d_type)
      : dir_(::std::move(dir)), name_(name), ino_(ino), d_type_(d_type) {}
  DirEntry(DirEntry &&) noexcept = default;
  DirEntry& operator=(DirEntry&&) noexcept = default;
  DirEntry(const DirEntry&) = delete;
  DirEntry& operator=(const DirEntry&) = delete;

  // The directory's path joined with the name.
  path::PathBuf path() const;
  alloc::ffi::OsString file_name() const { return alloc::ffi::OsString::from(file_name_ref()); }
  alloc::ffi::OsStr file_name_ref() const { return alloc::ffi::OsStr::from_bytes(name_.as_bytes()); }
  // The entry's own metadata, a final symbolic link not followed.
  core::io::Result<Metadata> metadata() const;
  core::io::Result<FileType> file_type() const;
  u64 ino() const { return ino_; }

private:
  alloc::sync::Arc<detail::InnerReadDir> dir_;
  detail::EntryName name_;
  u64 ino_;
  u8 d_type_;
};

class [[gnu::visibility("default")]] ReadDir : public core::iter::NextRange<ReadDir, core::io::Result<DirEntry>> {
public:
  explicit ReadDir(alloc::sync::Arc<detail::InnerReadDir> inner) : inner_(::std::move(inner)) {}
  ReadDir(ReadDir &&) noexcept = default;
  ReadDir& operator=(ReadDir&&) noexcept = default;
  ReadDir(const ReadDir&) = delete;
  ReadDir& operator=(const ReadDir&) = delete;

  // The next entry, an error, or none at the end (and after an error).
  Option<core::io::Result<DirEntry>> next();

  path::Path root() const { return inner_->root.as_path(); }

private:
  alloc::sync::Arc<detail::InnerReadDir> inner_;
  bool end_of_stream_ = false;
};

// The entries of the directory `path`; "file name contained an unexpected
// NUL byte" or the OS error of opendir.
[[gnu::visibility("default")]] core::io::Result<ReadDir> read_dir(path::Path path);

} // namespace vesk::std::fs

namespace vesk::core::fmt {
template <> struct Debug<std::fs::DirEntry> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::DirEntry& entry, Formatter& f);
};
template <> struct Debug<std::fs::ReadDir> {
  [[gnu::visibility("default")]] static Result fmt(const std::fs::ReadDir& dir, Formatter& f);
};
} // namespace vesk::core::fmt

// FileAttr: what the kernel reports about a file, from statx where the
// kernel has it (so that the birth time is known) and from the stat64
// family otherwise.
//
// The attributes are a stat64 record, plus the statx result mask and the
// birth time when they came from statx. Whether statx exists is learnt
// once per process, in STATX_SAVED_STATE (undetermined, present,
// unavailable): the first failure of statx is probed with a call that can
// only fail with EFAULT where statx exists (a null buffer); any other
// answer (ENOSYS, or EPERM from a filter that blocks the call) makes the
// state unavailable, and from then on only the stat64 calls are made.
// Concurrent first calls may both probe; either outcome is right.
//
// Every failure is the OS error of the call. Nothing here allocates.
#pragma once

#include "core/src/ffi/c_str.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"

#include <sys/stat.h>

#include "core/src/sync/atomic.h"

namespace vesk::std::sys::fs {

struct StatxExtraFields {
  u32 stx_mask;
  i64 btime_sec;
  u32 btime_nsec;
};

struct FileAttr {
  struct ::stat64 stat;
  Option<StatxExtraFields> statx_extra_fields;
};

enum class StatxState : u8 { Undetermined, Present, Unavailable };
[[gnu::visibility("default")]] extern ::vesk::core::sync::atomic::Atomic<StatxState> STATX_SAVED_STATE;

// glibc's makedev layout of a major and a minor number, in 64 bits.
constexpr u64 make_dev(u64 major, u64 minor) {
  return (major & 0xFFF) << 8 | (major & 0xFFFFF000) << 32 | (minor & 0xFF) | (minor & 0xFFFFFF00) << 12;
}

// statx(fd, path, flags) into `out`: its result, or none when statx is
// known to be unavailable (the caller then uses its stat64 call). `out` is
// written only on success.
[[gnu::visibility("default")]] Option<core::io::Result<void>> try_statx(int fd, const char* path, int flags,
                                                                        FileAttr& out);

// By path following links, by path without following, by descriptor.
[[gnu::visibility("default")]] core::io::Result<FileAttr> stat(core::ffi::CStr path);
[[gnu::visibility("default")]] core::io::Result<FileAttr> lstat(core::ffi::CStr path);
[[gnu::visibility("default")]] core::io::Result<FileAttr> fstat(int fd);
// The name `path` relative to the directory `dirfd`, not following a final
// symbolic link (statx, else fstatat64).
[[gnu::visibility("default")]] core::io::Result<FileAttr> lstat_at(int dirfd, core::ffi::CStr path);

} // namespace vesk::std::sys::fs

/*
 * Reads a file's metadata with statx and converts it into the stat64 layout, or lets the older
 * calls fill that layout directly. Each public query passes `stat_with` a descriptor, a path and
 * flags, plus a lambda making the equivalent older call. `stat_with` runs the lambda only when
 * `try_statx` returns none; an error from a working statx is final and reaches the caller
 * unchanged. The process-wide state decides whether a failure still has to be probed.
 */
#include "std/src/sys/fs/file_attr.h"

#include "std/src/sys/fs/syscalls.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

namespace vesk::std::sys::fs {

// Relaxed access is enough throughout, because the value guards no other data: a thread that sees
// a stale Undetermined just probes again.
constinit ::vesk::core::sync::atomic::Atomic<StatxState> STATX_SAVED_STATE{StatxState::Undetermined};

namespace {

constexpr unsigned int STATX_ALL_MASK = 0xFFF;

// Every field the attributes report is written; the record's reserved
// words are not read.
void from_statx(const struct ::statx& buf, FileAttr& attr) {
  // statx reports device numbers split, while st_dev is packed: major 8, minor 1 becomes 8 << 8 |
  // 1 = 0x801.
  attr.stat.st_dev = make_dev(buf.stx_dev_major, buf.stx_dev_minor);
  attr.stat.st_ino = buf.stx_ino;
  attr.stat.st_nlink = buf.stx_nlink;
  attr.stat.st_mode = buf.stx_mode;
  attr.stat.st_uid = buf.stx_uid;
  attr.stat.st_gid = buf.stx_gid;
  attr.stat.st_rdev = make_dev(buf.stx_rdev_major, buf.stx_rdev_minor);
  attr.stat.st_size = static_cast<off64_t>(buf.stx_size);
  attr.stat.st_blksize = buf.stx_blksize;
  attr.stat.st_blocks = static_cast<blkcnt64_t>(buf.stx_blocks);
  attr.stat.st_atim.tv_sec = buf.stx_atime.tv_sec;
  attr.stat.st_atim.tv_nsec = buf.stx_atime.tv_nsec;
  attr.stat.st_mtim.tv_sec = buf.stx_mtime.tv_sec;
  attr.stat.st_mtim.tv_nsec = buf.stx_mtime.tv_nsec;
  attr.stat.st_ctim.tv_sec = buf.stx_ctime.tv_sec;
  attr.stat.st_ctim.tv_nsec = buf.stx_ctime.tv_nsec;
  // The mask is kept because a file system may not supply a birth time; its bit, not a zero btime,
  // tells whether the value is real.
  attr.statx_extra_fields = StatxExtraFields{buf.stx_mask, buf.stx_btime.tv_sec, buf.stx_btime.tv_nsec};
}

template <class Call> core::io::Result<FileAttr> stat_fallback(Call call) {
  FileAttr attr;
  ::memset(&attr.stat, 0, sizeof attr.stat);
  (void)VESK_TRY(call(&attr.stat));
  return Ok(attr);
}

// A record for statx to fill; zeroing its 144 bytes first would only be
// overwritten.
FileAttr uninitialized_attr() {
  FileAttr attr;
  return attr;
}

// The attributes by statx, or by `fallback` when statx is unavailable.
template <class Call> core::io::Result<FileAttr> stat_with(int fd, const char* path, int flags, Call fallback) {
  core::io::Result<FileAttr> attr = Ok(uninitialized_attr());
  Option<core::io::Result<void>> tried = try_statx(fd, path, flags, attr.value());
  // None must be tested before the error: it means that statx gave no verdict on the file, so
  // asking again by the older call is right.
  if (tried.is_none()) return stat_fallback(fallback);
  if (tried->is_err()) return Err(tried->release_error());
  return attr;
}

} // namespace

Option<core::io::Result<void>> try_statx(int fd, const char* path, int flags, FileAttr& out) {
  const StatxState state = STATX_SAVED_STATE.load(::vesk::core::sync::atomic::memory_order_relaxed);
  if (state == StatxState::Unavailable) return None;
  struct ::statx buf;
  ::memset(&buf, 0, sizeof buf);
  core::io::Result<int> result = sys::fs::statx(fd, path, flags, STATX_ALL_MASK, &buf);
  if (result.is_ok()) {
    if (state == StatxState::Undetermined)
      STATX_SAVED_STATE.store(StatxState::Present, ::vesk::core::sync::atomic::memory_order_relaxed);
    from_statx(buf, out);
    return core::io::Result<void>(Ok());
  }
  // With statx known to exist, the error concerns this file, so no probe is spent on it.
  if (state == StatxState::Present) return core::io::Result<void>(Err(result.release_error()));
  // The first failure: does the call exist at all? With a null buffer it
  // can only fail with EFAULT where it does.
  const core::io::Result<int> probe = sys::fs::statx(0, nullptr, 0, STATX_ALL_MASK, nullptr);
  // For example, a missing path fails with ENOENT, the probe then gives EFAULT, and the caller
  // gets the ENOENT, not the probe's error. Where both calls give ENOSYS, the result is none.
  if (probe.is_err() && probe.error().raw_os_error() == Some(EFAULT)) {
    STATX_SAVED_STATE.store(StatxState::Present, ::vesk::core::sync::atomic::memory_order_relaxed);
    return core::io::Result<void>(Err(result.release_error()));
  }
  STATX_SAVED_STATE.store(StatxState::Unavailable, ::vesk::core::sync::atomic::memory_order_relaxed);
  return None;
}

core::io::Result<FileAttr> stat(core::ffi::CStr path) {
  return stat_with(AT_FDCWD, path.as_ptr(), 0,
                   [&](struct ::stat64* buf) { return sys::fs::stat64(path.as_ptr(), buf); });
}

core::io::Result<FileAttr> lstat(core::ffi::CStr path) {
  return stat_with(AT_FDCWD, path.as_ptr(), AT_SYMLINK_NOFOLLOW,
                   [&](struct ::stat64* buf) { return sys::fs::lstat64(path.as_ptr(), buf); });
}

// The empty path with AT_EMPTY_PATH makes statx describe `fd` itself; without the flag it would
// fail with ENOENT.
core::io::Result<FileAttr> fstat(int fd) {
  return stat_with(fd, "", AT_EMPTY_PATH, [&](struct ::stat64* buf) { return sys::fs::fstat64(fd, buf); });
}

core::io::Result<FileAttr> lstat_at(int dirfd, core::ffi::CStr path) {
  return stat_with(dirfd, path.as_ptr(), AT_SYMLINK_NOFOLLOW, [&](struct ::stat64* buf) {
    // The no-follow flag is repeated here so that both routes describe a final link itself.
    return sys::fs::fstatat64(dirfd, path.as_ptr(), buf, AT_SYMLINK_NOFOLLOW);
  });
}

} // namespace vesk::std::sys::fs

#include "std/src/sys/fs/file_attr.h"

#include "std/src/sys/fs/syscalls.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

namespace vesk::std::sys::fs {

constinit ::std::atomic<StatxState> STATX_SAVED_STATE{StatxState::Undetermined};

namespace {

constexpr unsigned int STATX_ALL_MASK = 0xFFF;

FileAttr from_statx(const struct ::statx& buf) {
  FileAttr attr;
  ::memset(&attr.stat, 0, sizeof attr.stat);
  attr.stat.st_dev = makedev(buf.stx_dev_major, buf.stx_dev_minor);
  attr.stat.st_ino = buf.stx_ino;
  attr.stat.st_nlink = buf.stx_nlink;
  attr.stat.st_mode = buf.stx_mode;
  attr.stat.st_uid = buf.stx_uid;
  attr.stat.st_gid = buf.stx_gid;
  attr.stat.st_rdev = makedev(buf.stx_rdev_major, buf.stx_rdev_minor);
  attr.stat.st_size = static_cast<off64_t>(buf.stx_size);
  attr.stat.st_blksize = buf.stx_blksize;
  attr.stat.st_blocks = static_cast<blkcnt64_t>(buf.stx_blocks);
  attr.stat.st_atim.tv_sec = buf.stx_atime.tv_sec;
  attr.stat.st_atim.tv_nsec = buf.stx_atime.tv_nsec;
  attr.stat.st_mtim.tv_sec = buf.stx_mtime.tv_sec;
  attr.stat.st_mtim.tv_nsec = buf.stx_mtime.tv_nsec;
  attr.stat.st_ctim.tv_sec = buf.stx_ctime.tv_sec;
  attr.stat.st_ctim.tv_nsec = buf.stx_ctime.tv_nsec;
  attr.statx_extra_fields = StatxExtraFields{buf.stx_mask, buf.stx_btime.tv_sec, buf.stx_btime.tv_nsec};
  return attr;
}

template <class Call> core::io::Result<FileAttr> stat_fallback(Call call) {
  FileAttr attr;
  ::memset(&attr.stat, 0, sizeof attr.stat);
  (void)VESK_TRY(call(&attr.stat));
  return Ok(attr);
}

} // namespace

Option<core::io::Result<FileAttr>> try_statx(int fd, const char* path, int flags) {
  const StatxState state = STATX_SAVED_STATE.load(::std::memory_order_relaxed);
  if (state == StatxState::Unavailable) return None;
  struct ::statx buf;
  ::memset(&buf, 0, sizeof buf);
  core::io::Result<int> result = sys::fs::statx(fd, path, flags, STATX_ALL_MASK, &buf);
  if (result.is_ok()) {
    if (state == StatxState::Undetermined) STATX_SAVED_STATE.store(StatxState::Present, ::std::memory_order_relaxed);
    return core::io::Result<FileAttr>(Ok(from_statx(buf)));
  }
  if (state == StatxState::Present) return core::io::Result<FileAttr>(Err(result.release_error()));
  // The first failure: does the call exist at all? With a null buffer it
  // can only fail with EFAULT where it does.
  const core::io::Result<int> probe = sys::fs::statx(0, nullptr, 0, STATX_ALL_MASK, nullptr);
  if (probe.is_err() && probe.error().raw_os_error() == Some(EFAULT)) {
    STATX_SAVED_STATE.store(StatxState::Present, ::std::memory_order_relaxed);
    return core::io::Result<FileAttr>(Err(result.release_error()));
  }
  STATX_SAVED_STATE.store(StatxState::Unavailable, ::std::memory_order_relaxed);
  return None;
}

core::io::Result<FileAttr> stat(core::ffi::CStr path) {
  Option<core::io::Result<FileAttr>> attr = try_statx(AT_FDCWD, path.as_ptr(), 0);
  if (attr.is_some()) return ::std::move(*attr);
  return stat_fallback([&](struct ::stat64* buf) { return sys::fs::stat64(path.as_ptr(), buf); });
}

core::io::Result<FileAttr> lstat(core::ffi::CStr path) {
  Option<core::io::Result<FileAttr>> attr = try_statx(AT_FDCWD, path.as_ptr(), AT_SYMLINK_NOFOLLOW);
  if (attr.is_some()) return ::std::move(*attr);
  return stat_fallback([&](struct ::stat64* buf) { return sys::fs::lstat64(path.as_ptr(), buf); });
}

core::io::Result<FileAttr> fstat(int fd) {
  Option<core::io::Result<FileAttr>> attr = try_statx(fd, "", AT_EMPTY_PATH);
  if (attr.is_some()) return ::std::move(*attr);
  return stat_fallback([&](struct ::stat64* buf) { return sys::fs::fstat64(fd, buf); });
}

} // namespace vesk::std::sys::fs

// A scripted fake for the kernel copy calls of the file system seam
// (std/src/sys/fs/syscalls.h): copy_file_range, sendfile64 and splice are
// counted per kind, record the lengths asked for, and take the next
// scripted step, if any; the copy_file_range probe (descriptors -1 and -1)
// has its own answer; statx and fstat64 are counted together and can be
// made to fail. While a
// CopyFake is alive it is the process's table and the availability flags
// start from a first use; the destructor puts both back.
#pragma once

#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/io/kernel_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

namespace vesk::testing::kernel_copy_fake {

namespace kc = vesk::std::sys::io::kernel_copy;
namespace sysfs = vesk::std::sys::fs;

// One scripted answer of a kernel copy call: fail with an errno, pass to
// the kernel with the length cut to `limit` (0: uncut), or report `value`
// bytes without moving any.
struct Step {
  enum class Kind { fail, pass, report } kind;
  long value;
};
inline Step fail(int error) { return {Step::Kind::fail, error}; }
inline Step pass(long limit = 0) { return {Step::Kind::pass, limit}; }
inline Step report(long bytes) { return {Step::Kind::report, bytes}; }

// The kernel copy calls of the seam, scripted per call kind and counted;
// the probe (two descriptors -1) has its own answer. Unscripted calls go
// to the kernel.
struct CopyFake {
  enum Which { COPY_FILE_RANGE, SENDFILE, SPLICE, COUNT };
  static inline ::std::deque<Step> scripts[COUNT];
  static inline int calls[COUNT];
  static inline ::std::vector<size_t> lengths[COUNT];
  static inline int probe_errno = EBADF;
  static inline int probes = 0;
  // statx and fstat64 calls: what a metadata query costs; both fail with
  // metadata_errno when it is not 0.
  static inline int metadata_calls = 0;
  static inline int metadata_errno = 0;

  sysfs::Syscalls table = sysfs::DEFAULT_SYSCALLS;
  const sysfs::Syscalls* previous;

  // A step for this call; true with `result` set when it is answered here.
  static bool answer(Which which, size_t& length, ssize_t& result) {
    ++calls[which];
    lengths[which].push_back(length);
    if (scripts[which].empty()) return false;
    const Step s = scripts[which].front();
    scripts[which].pop_front();
    switch (s.kind) {
    case Step::Kind::fail:
      errno = static_cast<int>(s.value);
      result = -1;
      return true;
    case Step::Kind::report: result = s.value; return true;
    case Step::Kind::pass:
      if (s.value != 0 && static_cast<size_t>(s.value) < length) length = static_cast<size_t>(s.value);
      return false;
    }
    return false;
  }

  CopyFake() {
    for (int i = 0; i < COUNT; ++i) {
      scripts[i].clear();
      calls[i] = 0;
      lengths[i].clear();
    }
    probe_errno = EBADF;
    probes = 0;
    metadata_calls = 0;
    metadata_errno = 0;
    kc::HAS_COPY_FILE_RANGE.store(kc::NOT_PROBED, core::sync::atomic::Ordering::Relaxed);
    kc::HAS_SENDFILE.store(true, core::sync::atomic::Ordering::Relaxed);
    kc::HAS_SPLICE.store(true, core::sync::atomic::Ordering::Relaxed);
    table.copy_file_range = [](int in, off64_t* in_off, int out, off64_t* out_off, size_t len,
                               unsigned flags) -> ssize_t {
      if (in == -1 && out == -1) {
        ++probes;
        if (probe_errno == 0) return 0;
        return errno = probe_errno, -1;
      }
      ssize_t r;
      if (answer(COPY_FILE_RANGE, len, r)) return r;
      return sysfs::DEFAULT_SYSCALLS.copy_file_range(in, in_off, out, out_off, len, flags);
    };
    table.sendfile64 = [](int out, int in, off64_t* offset, size_t count) -> ssize_t {
      ssize_t r;
      if (answer(SENDFILE, count, r)) return r;
      return ::sendfile64(out, in, offset, count);
    };
    table.splice = [](int in, off64_t* in_off, int out, off64_t* out_off, size_t len, unsigned flags) -> ssize_t {
      ssize_t r;
      if (answer(SPLICE, len, r)) return r;
      return ::splice(in, in_off, out, out_off, len, flags);
    };
    table.statx = [](int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer) {
      ++metadata_calls;
      if (metadata_errno != 0) return errno = metadata_errno, -1;
      return sysfs::DEFAULT_SYSCALLS.statx(dirfd, path, flags, mask, buffer);
    };
    table.fstat64 = [](int fd, struct ::stat64* buffer) {
      ++metadata_calls;
      if (metadata_errno != 0) return errno = metadata_errno, -1;
      return sysfs::DEFAULT_SYSCALLS.fstat64(fd, buffer);
    };
    previous = sysfs::replace_syscalls(&table);
  }
  ~CopyFake() {
    sysfs::replace_syscalls(previous);
    kc::HAS_COPY_FILE_RANGE.store(kc::NOT_PROBED, core::sync::atomic::Ordering::Relaxed);
    kc::HAS_SENDFILE.store(true, core::sync::atomic::Ordering::Relaxed);
    kc::HAS_SPLICE.store(true, core::sync::atomic::Ordering::Relaxed);
  }
};

// 100 000 bytes that differ at every offset of a 251-byte period, so a
// piece copied twice or skipped shows.
inline ::std::string pattern_bytes(size_t n = 100000) {
  ::std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

} // namespace vesk::testing::kernel_copy_fake

/*
 * Changes the current directory and works out the home and temporary directories. Both lookups ask
 * the environment first; only the home directory has a second source, the password database,
 * queried in a loop with a growing buffer.
 */
#include "std/src/sys/paths/unix.h"

#include "alloc/src/vec/vec.h"
#include "core/src/ffi/c_str.h"
#include "std/src/sys/env/unix.h"
#include "std/src/sys/helpers/small_c_string.h"
#include "std/src/sys/pal/unix/cvt.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

namespace vesk::std::sys::paths {

using std::path::PathBuf;

core::io::Result<void> chdir(std::path::Path path) {
  return helpers::run_with_cstr(path.as_bytes(), [](core::ffi::CStr name) -> core::io::Result<void> {
    VESK_TRY(pal::cvt(::chdir(name.as_ptr())));
    return Ok();
  });
}

namespace {

constexpr usize MAX_PASSWD_BUFFER = usize{1} << 20;

Option<PathBuf> home_from_password_database() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  usize size = suggested < 0 ? 512 : static_cast<usize>(suggested);
  alloc::vec::Vec<u8> buffer;
  while (true) {
    // The vector's length stays 0, so `size` is the whole capacity wanted, not an addition to the
    // previous round's.
    buffer.reserve_exact(size);
    struct ::passwd record;
    struct ::passwd* result = nullptr;
    int status;
    {
      const auto guard = env::env_read_lock();
      status =
          ::getpwuid_r(::getuid(), &record, reinterpret_cast<char*>(buffer.as_mut_ptr()), buffer.capacity(), &result);
    }
    // glibc's suggested size is no limit: a long entry needs more.
    if (status == ERANGE && buffer.capacity() < MAX_PASSWD_BUFFER) {
      // Starting from 512, exact reservations go 1024, 2048 and so on to 1048576, where another
      // ERANGE falls through to None.
      size = buffer.capacity() * 2;
      continue;
    }
    // A user without an entry gives status 0 with a null `result`, so the status alone cannot
    // decide.
    if (status != 0 || result == nullptr || record.pw_dir == nullptr) return None;
    // `pw_dir` points into `buffer`, which dies on return, so the path must own its bytes.
    return PathBuf(OsString::from(OsStr::from_bytes(core::ffi::CStr::from_ptr(record.pw_dir).to_bytes())));
  }
}

} // namespace

Option<PathBuf> home_dir() {
  Option<OsString> home = env::getenv("HOME");
  if (home.is_some() && !home->is_empty()) return PathBuf(static_cast<OsString&&>(*home));
  return home_from_password_database();
}

PathBuf temp_dir() {
  Option<OsString> dir = env::getenv("TMPDIR");
  if (dir.is_some()) return PathBuf(static_cast<OsString&&>(*dir));
  return PathBuf::from("/tmp");
}

} // namespace vesk::std::sys::paths

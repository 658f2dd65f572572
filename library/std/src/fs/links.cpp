/*
 * Implements operations on names and links as single system calls, with a loop where the result
 * length is unknown. The calls that take two names share with_two_names; read_link and
 * canonicalize build an owned PathBuf from what the system returns.
 */
#include "std/src/fs/links.h"

#include "alloc/src/vec/vec.h"
#include "core/src/ffi/c_str.h"
#include "std/src/sys/fs/constants.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/helpers/small_c_string.h"

namespace vesk::std::fs {

using core::ffi::CStr;
using sys::helpers::run_with_cstr;

namespace {
// `call` with both names as C strings.
template <class Call> core::io::Result<void> with_two_names(path::Path first, path::Path second, Call call) {
  // The callbacks are nested so that both C strings are alive when call runs. A NUL in either name
  // stops before the call, and the first name is checked first.
  return run_with_cstr(first.as_bytes(), [&](CStr a) -> core::io::Result<void> {
    return run_with_cstr(second.as_bytes(), [&](CStr b) -> core::io::Result<void> {
      (void)VESK_TRY(call(a.as_ptr(), b.as_ptr()));
      return Ok();
    });
  });
}

constexpr usize FIRST_LINK_BUFFER = 256;
} // namespace

core::io::Result<void> rename(path::Path from, path::Path to) {
  return with_two_names(from, to, [](const char* a, const char* b) { return sys::fs::rename(a, b); });
}

core::io::Result<void> hard_link(path::Path original, path::Path link) {
  return with_two_names(original, link, [](const char* a, const char* b) {
    return sys::fs::linkat(sys::fs::AT_CURRENT_DIRECTORY, a, sys::fs::AT_CURRENT_DIRECTORY, b, 0);
  });
}

// A relative target is resolved from the directory of the link when it is used, not from the
// current directory here.
core::io::Result<void> symlink(path::Path target, path::Path link) {
  return with_two_names(target, link, [](const char* a, const char* b) { return sys::fs::symlink(a, b); });
}

core::io::Result<path::PathBuf> read_link(path::Path path) {
  return run_with_cstr(path.as_bytes(), [](CStr name) -> core::io::Result<path::PathBuf> {
    alloc::vec::Vec<u8> buf = alloc::vec::Vec<u8>::with_capacity(FIRST_LINK_BUFFER);
    while (true) {
      const usize capacity = buf.capacity();
      // readlink adds no NUL and reports just the bytes it stored, so a cut text cannot be told
      // from one that fits exactly. A count of 255 in 256 bytes is complete; 256 leads to another
      // round.
      const isize n = VESK_TRY(sys::fs::readlink(name.as_ptr(), reinterpret_cast<char*>(buf.as_mut_ptr()), capacity));
      const usize len = static_cast<usize>(n);
      // A text that fills the buffer may have been cut: try again larger.
      if (len == capacity) {
        // The vector's length is still 0, so this asks for at least 257 bytes in total after a
        // first round of 256.
        buf.reserve(capacity + 1);
        continue;
      }
      // Valid because readlink has filled exactly these len bytes, fewer than the capacity.
      buf.set_len(len);
      buf.shrink_to_fit();
      return Ok(path::PathBuf(alloc::ffi::OsString::from_vec(::std::move(buf))));
    }
  });
}

core::io::Result<path::PathBuf> canonicalize(path::Path path) {
  return run_with_cstr(path.as_bytes(), [](CStr name) -> core::io::Result<path::PathBuf> {
    char* resolved = VESK_TRY(sys::fs::realpath(name.as_ptr()));
    const CStr text = CStr::from_ptr(resolved);
    path::PathBuf out = path::PathBuf::from(path::Path::from_bytes(text.to_bytes()));
    // text points into resolved, so the buffer is released after out has been built from it.
    sys::fs::free_realpath(resolved);
    return Ok(::std::move(out));
  });
}

} // namespace vesk::std::fs

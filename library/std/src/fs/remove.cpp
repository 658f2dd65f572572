#include "std/src/fs/remove.h"

#include "std/src/sys/fs/remove_dir_all.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/helpers/small_c_string.h"

namespace vesk::std::fs {

namespace {
inline constexpr core::io::StaticErrorMessage DOT_NOT_REMOVABLE{"a path ending in \".\" or \"..\" cannot be removed",
                                                                core::io::ErrorKind::InvalidInput};

// Whether the last piece of `bytes` (after its last "/") is "." or "..".
bool ends_in_dot_piece(Slice<u8> bytes) {
  usize start = bytes.len();
  while (start > 0 && bytes.data()[start - 1] != '/') --start;
  const usize len = bytes.len() - start;
  const u8* piece = bytes.data() + start;
  return (len == 1 && piece[0] == '.') || (len == 2 && piece[0] == '.' && piece[1] == '.');
}
} // namespace

core::io::Result<void> remove_file(path::Path path) {
  return sys::helpers::run_with_cstr(path.as_bytes(), [](core::ffi::CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::unlink(name.as_ptr()));
    return Ok();
  });
}

core::io::Result<void> remove_dir(path::Path path) {
  return sys::helpers::run_with_cstr(path.as_bytes(), [](core::ffi::CStr name) -> core::io::Result<void> {
    (void)VESK_TRY(sys::fs::rmdir(name.as_ptr()));
    return Ok();
  });
}

core::io::Result<void> remove_dir_all(path::Path path) {
  // "link/" would resolve the link and empty its target: the separators go,
  // so that a link is looked at itself. A path of separators only stays.
  const path::Path trimmed = path.trim_trailing_sep();
  if (ends_in_dot_piece(trimmed.as_bytes())) return Err(core::io::Error::from_static_message(DOT_NOT_REMOVABLE));
  return sys::helpers::run_with_cstr(trimmed.as_bytes(),
                                     [](core::ffi::CStr name) { return sys::fs::remove_dir_all(name); });
}

} // namespace vesk::std::fs

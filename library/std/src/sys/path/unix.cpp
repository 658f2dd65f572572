#include "std/src/sys/path/unix.h"

#include "std/src/sys/pal/unix/os.h"

namespace vesk::std::sys::path {

using std::path::Component;
using std::path::Components;
using std::path::Path;
using std::path::PathBuf;

core::io::Result<PathBuf> absolute(Path path) {
  const auto stripped = path.strip_prefix(".");
  const Path rest = stripped.is_ok() ? stripped.value() : path;
  Components components = rest.components();
  PathBuf out;
  if (path.is_absolute()) {
    // POSIX leaves the meaning of exactly two leading separators to the
    // system, so they stay; three or more mean the root.
    const Slice<u8> bytes = path.as_bytes();
    if (bytes.len() >= 2 && bytes.data()[1] == '/' && (bytes.len() == 2 || bytes.data()[2] != '/')) {
      out.push(Path("//"));
      (void)components.next();
    }
  } else {
    out = VESK_TRY(pal::os::getcwd());
  }
  for (Option<Component> c = components.next(); c.is_some(); c = components.next()) out.push(*c);
  if (path.has_trailing_sep()) out.push(Path(""));
  return Ok(::std::move(out));
}

} // namespace vesk::std::sys::path

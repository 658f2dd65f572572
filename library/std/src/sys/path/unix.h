// Making a path absolute on this platform (path::absolute).
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/path/path.h"

namespace vesk::std::sys::path {

// A leading "." goes; an absolute path keeps exactly two leading
// separators and otherwise gets one; a relative path starts from the
// current directory (whose error is returned); every other component is
// pushed, and a trailing separator of the input is kept.
[[gnu::visibility("default")]] core::io::Result<std::path::PathBuf> absolute(std::path::Path path);

} // namespace vesk::std::sys::path

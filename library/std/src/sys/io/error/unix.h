// The OS layer's decoding of OS error numbers: the table of functions that
// core::io::OS_FUNCTIONS points at once the first OS code error is built.
//
// - `format_error`: glibc's message text (__xpg_strerror_r into a 128-byte
//   buffer), invalid UTF-8 written as U+FFFD; an unknown number has glibc's
//   text "Unknown error N". Panics "strerror_r failure" should glibc report
//   a failure (a negative result).
// - `decode_error_kind`: the Linux number's ErrorKind; 0, negative numbers
//   and numbers without a closer kind are Uncategorized.
// - `is_interrupted`: the number is EINTR.
#pragma once

#include "core/src/io/error/error.h"

namespace vesk::std::sys::io::error {

[[gnu::visibility("default")]] core::fmt::Result format_error(i32 code, core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::io::ErrorKind decode_error_kind(i32 code) noexcept;
inline bool is_interrupted(i32 code) noexcept { return code == 4; }

// The table of the three functions above.
[[gnu::visibility("default")]] extern const core::io::OsFunctions UNIX_OS_FUNCTIONS;

// The OS code error for `code`, with this table installed first.
inline core::io::Error from_raw_os_error(i32 code) {
  return core::io::Error::from_raw_os_error(code, &UNIX_OS_FUNCTIONS);
}

} // namespace vesk::std::sys::io::error

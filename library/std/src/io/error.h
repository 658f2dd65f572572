// The I/O error value as the OS layer offers it: core::io::Error and its
// kinds, the OS code constructors that install the OS layer's decoding
// (message text, kind, interruption test) before they build the error, and
// the custom constructors of the heap layer.
#pragma once

#include "alloc/src/io/error.h"
#include "core/src/io/error/error.h"
#include "std/src/sys/io/error/unix.h"
#include "std/src/sys/pal/unix/cvt.h"

namespace vesk::std::io {

using core::io::Error;
using core::io::ErrorKind;
template <class T> using Result = core::io::Result<T>;

// The OS code error for `code`.
inline Error from_raw_os_error(i32 code) { return sys::io::error::from_raw_os_error(code); }
// The OS code error of the calling thread's errno.
inline Error last_os_error() { return sys::pal::last_os_error(); }

using ::vesk::alloc::io::new_error;
using ::vesk::alloc::io::other;

} // namespace vesk::std::io

// getenv_bytes: the bytes of one environment variable, read with glibc's
// getenv, or none when it is not set. The bytes borrow the environment:
// they are valid until the variable is next changed.
//
// FIXME: the environment lock does not exist yet; once it does, this read
// takes its read side, so that a concurrent set_var cannot free the bytes
// under the reader.
#pragma once

#include "core/src/ffi/c_str.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"

#include <stdlib.h>

namespace vesk::std::sys::env {

// `name` must be NUL-terminated and hold no '=' (callers pass literals).
inline Option<Slice<u8>> getenv_bytes(const char* name) {
  const char* value = ::getenv(name);
  if (value == nullptr) return None;
  return core::ffi::CStr::from_ptr(value).to_bytes();
}

} // namespace vesk::std::sys::env

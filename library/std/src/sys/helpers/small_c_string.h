// Passing a name to the operating system: bytes to a NUL-terminated string
// for the length of one call.
//
// `run_with_cstr(bytes, f)` calls `f` with a CStr holding `bytes` and a
// NUL after them, and returns what `f` returns. A name shorter than
// MAX_STACK_ALLOCATION (384) bytes is copied into a buffer on the stack;
// a longer one into a heap CString (`run_with_cstr_allocating`), freed when
// `f` returns. Any NUL among the bytes, the last byte included, fails with
// the static error "file name contained an unexpected NUL byte"
// (InvalidInput) and `f` is not called: a name the system would read
// shorter than it is must never reach it.
//
// `f` takes a CStr and returns an io::Result. Unix-socket addresses build
// their own sockaddr_un and do not come through here.
#pragma once

#include "alloc/src/ffi/c_string.h"
#include "core/src/ffi/c_str.h"
#include "core/src/ffi/copy_find_nul.h"
#include "core/src/io/error/error.h"
#include "core/src/slice/slice.h"

#include <type_traits>

namespace vesk::std::sys::helpers {

inline constexpr usize MAX_STACK_ALLOCATION = 384;

template <class F>
auto run_with_cstr_allocating(Slice<u8> bytes, F&& f) -> ::std::invoke_result_t<F&, core::ffi::CStr> {
  auto owned = alloc::ffi::CString::make(bytes);
  if (owned.is_err()) return Err(core::io::Error::from_static_message(core::io::NUL_IN_FILE_NAME));
  const alloc::ffi::CString name = owned.release_value();
  return f(name.as_c_str());
}

template <class F> auto run_with_cstr(Slice<u8> bytes, F&& f) -> ::std::invoke_result_t<F&, core::ffi::CStr> {
  if (bytes.len() >= MAX_STACK_ALLOCATION) [[unlikely]]
    return run_with_cstr_allocating(bytes, f);
  alignas(16) u8 buffer[MAX_STACK_ALLOCATION];
  if (bytes.len() != 0 && core::ffi::copy_find_nul(buffer, bytes.data(), bytes.len()) != bytes.len())
    return Err(core::io::Error::from_static_message(core::io::NUL_IN_FILE_NAME));
  buffer[bytes.len()] = 0;
  return f(core::ffi::CStr::from_bytes_with_nul_unchecked(Slice<u8>(buffer, bytes.len() + 1)));
}

} // namespace vesk::std::sys::helpers

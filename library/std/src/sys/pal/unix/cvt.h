// The system-call seam: from the C convention (a result of -1 and the
// thread's errno) to io::Result.
//
// Every system-call wrapper of the library lives in std/src/sys/<subject>/
// (descriptors in sys/fd, files in sys/fs, processes in sys/process, ...)
// and turns a failure into an error through `cvt`, `cvt_r` or
// `last_os_error` here; this header is the only place that reads errno.
// The wrappers are where tests inject faults.
#pragma once

#include "core/src/io/error/error.h"
#include "std/src/sys/io/error/unix.h"

#include <errno.h>

#include <concepts>
#include <type_traits>

namespace vesk::std::sys::pal {

// The OS code error of the calling thread's errno, with the OS layer's
// decoding installed.
inline core::io::Error last_os_error() { return io::error::from_raw_os_error(errno); }

// `result` itself, or the last OS error when it is -1.
template <::std::signed_integral T> core::io::Result<T> cvt(T result) {
  if (result == -1) [[unlikely]]
    return Err(last_os_error());
  return Ok(result);
}

// Calls `call` until it does not fail with an interruption; its result, or
// the last OS error when it returned -1 for another reason.
template <class F> auto cvt_r(F&& call) -> core::io::Result<::std::invoke_result_t<F&>> {
  while (true) {
    auto result = cvt(call());
    if (result.is_ok() || !result.error().is_interrupted()) return result;
  }
}

} // namespace vesk::std::sys::pal

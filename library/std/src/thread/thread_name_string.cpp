/*
 * Moves the string's bytes into CString::make, whose failure expect turns into a panic reported at
 * the caller's location.
 */
#include "std/src/thread/thread_name_string.h"

namespace vesk::std::thread {

ThreadNameString ThreadNameString::from(alloc::string::String name, Location at) {
  alloc::ffi::CString c = alloc::ffi::CString::make(::std::move(name).into_bytes())
                              .expect("thread name may not contain interior null bytes", at);
  return ThreadNameString(::std::move(c));
}

} // namespace vesk::std::thread

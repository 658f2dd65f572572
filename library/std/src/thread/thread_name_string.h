// ThreadNameString: a thread's name, stored NUL-terminated so that it can
// go to the platform as it is. Made from an owned string; a name with a NUL
// byte in it panics "thread name may not contain interior null bytes: "
// with the NulError. Owns its bytes (the heap layer's allocator).
#pragma once

#include "alloc/src/ffi/c_string.h"
#include "alloc/src/string/string.h"
#include "core/src/panic/location.h"
#include "core/src/str/str.h"

namespace vesk::std::thread {

class [[gnu::visibility("default")]] ThreadNameString {
public:
  static ThreadNameString from(alloc::string::String name, Location at = Location::caller());

  // The name without its terminator.
  Str as_str() const {
    return Str::from_utf8_unchecked(reinterpret_cast<const char*>(inner_.as_bytes().data()), inner_.as_bytes().len());
  }
  const alloc::ffi::CString& as_c_string() const { return inner_; }

private:
  explicit ThreadNameString(alloc::ffi::CString && inner) : inner_(::std::move(inner)) {}
  alloc::ffi::CString inner_;
};

} // namespace vesk::std::thread

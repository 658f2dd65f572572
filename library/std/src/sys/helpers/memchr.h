// Byte searches for the path code: the first and the last position of a
// byte, as an index (the length when there is none).
//
// glibc's memchr and memrchr, whose vector code is fastest for the short
// and middle-sized texts paths are; measured against core's search, its
// out-of-line walk cost about three times as much for 33 to 80 bytes.
// Nothing here allocates or reads outside the slice.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

#include <string.h>

namespace vesk::std::sys::helpers {

inline usize find_byte(u8 needle, Slice<u8> haystack) {
  if (haystack.len() == 0) return 0;
  const void* at = ::memchr(haystack.data(), needle, haystack.len());
  return at == nullptr ? haystack.len() : static_cast<usize>(static_cast<const u8*>(at) - haystack.data());
}

inline usize rfind_byte(u8 needle, Slice<u8> haystack) {
  if (haystack.len() == 0) return 0;
  const void* at = ::memrchr(haystack.data(), needle, haystack.len());
  return at == nullptr ? haystack.len() : static_cast<usize>(static_cast<const u8*>(at) - haystack.data());
}

} // namespace vesk::std::sys::helpers

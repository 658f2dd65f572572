// from_utf8 and from_utf8_mut: bytes to text, checked.
//
// Both borrow: the text they return points into the given bytes and is valid
// only as long as they are. The same check takes C++ strings and views, and
// `from_c_str_checked` a NUL-terminated text known only at run time. Neither allocates nor panics; a failure is a
// Utf8Error that says where the bytes stop being UTF-8 (str/utf8_error.h).
#pragma once

#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/cxx_text.h"
#include "core/src/str/str.h"
#include "core/src/str/str_mut.h"
#include "core/src/str/utf8_error.h"

namespace vesk::core::str {

// The bytes as text when they are valid UTF-8; otherwise the error of the
// first invalid or incomplete sequence.
[[gnu::visibility("default")]] result::Result<Str, Utf8Error> from_utf8(slice::Slice<u8> bytes);

// The same check for a writable byte view; the text keeps its writability.
[[gnu::visibility("default")]] result::Result<StrMut, Utf8Error> from_utf8_mut(slice::SliceMut<u8> bytes);

// A C++ string's bytes as text, checked; the Str borrows the string's
// storage, so it must not outlive the string or its next change.
template <CxxText T> result::Result<Str, Utf8Error> from_utf8(const T& text) {
  return from_utf8(slice::Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}

// A NUL-terminated text known only at run time (a C API's result, argv),
// checked for UTF-8; the Str borrows it. Text the compiler sees is
// `Str::from_c_literal`.
inline result::Result<Str, Utf8Error> from_c_str_checked(const char* text) {
  return from_utf8(slice::Slice<u8>(reinterpret_cast<const u8*>(text), __builtin_strlen(text)));
}

} // namespace vesk::core::str

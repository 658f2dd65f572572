// from_utf8 and from_utf8_mut: bytes to text, checked.
//
// Both borrow: the text they return points into the given bytes and is valid
// only as long as they are. Neither allocates nor panics; a failure is a
// Utf8Error that says where the bytes stop being UTF-8 (str/utf8_error.h).
#pragma once

#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"
#include "core/src/str/str_mut.h"
#include "core/src/str/utf8_error.h"

namespace vesk::core::str {

// The bytes as text when they are valid UTF-8; otherwise the error of the
// first invalid or incomplete sequence.
[[gnu::visibility("default")]] result::Result<Str, Utf8Error> from_utf8(slice::Slice<u8> bytes);

// The same check for a writable byte view; the text keeps its writability.
[[gnu::visibility("default")]] result::Result<StrMut, Utf8Error> from_utf8_mut(slice::SliceMut<u8> bytes);

} // namespace vesk::core::str

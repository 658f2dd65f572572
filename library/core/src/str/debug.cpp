// Debug of the text errors and of Utf8Chunks.
#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/str/escape.h"
#include "core/src/str/lossy.h"
#include "core/src/str/utf8_error.h"

namespace vesk::core::fmt {

// Both accessor results go to the struct helper wrapped in DebugRef, paired with the field names
// by position.
Result Debug<str::Utf8Error>::fmt(const str::Utf8Error& error, Formatter& f) {
  return f.debug_struct_field2_finish("Utf8Error", "valid_up_to", DebugRef(error.valid_up_to()), "error_len",
                                      DebugRef(error.error_len()));
}

// The source goes through the lossy view, so it prints as quoted text: 61 FF becomes "a\xFF".
Result Debug<str::Utf8Chunks>::fmt(const str::Utf8Chunks& chunks, Formatter& f) {
  return f.debug_struct_field1_finish("Utf8Chunks", "source", DebugRef(str::Utf8Lossy(chunks.source())));
}

} // namespace vesk::core::fmt

/*
 * Turns float-parsing errors into text, choosing fixed wording by error kind and handing the
 * formatter's result straight back to the caller.
 */
#include "core/src/num/dec2flt/parse_float_error.h"

#include "core/src/fmt/builders.h"

namespace vesk::core::fmt {

Result Display<core::num::ParseFloatError>::fmt(const core::num::ParseFloatError& error, Formatter& f) {
  // Everything except Empty takes the second message, so a new enumerator would read as an invalid
  // literal until it gets its own branch.
  return f.pad(error.kind() == core::num::FloatErrorKind::Empty ? str::Str("cannot parse float from empty string")
                                                                : str::Str("invalid float literal"));
}

Result Debug<core::num::FloatErrorKind>::fmt(const core::num::FloatErrorKind& kind, Formatter& f) {
  return f.write_str(kind == core::num::FloatErrorKind::Empty ? str::Str("Empty") : str::Str("Invalid"));
}

Result Debug<core::num::ParseFloatError>::fmt(const core::num::ParseFloatError& error, Formatter& f) {
  // kind() returns by value; the temporary lives until the full expression ends, so it outlasts
  // this call.
  return f.debug_struct_field1_finish("ParseFloatError", "kind", DebugRef(error.kind()));
}

} // namespace vesk::core::fmt

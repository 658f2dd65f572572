// parse_bool: the text "true" or "false" to a boolean, and ParseBoolError.
//
// Only the exact lower-case words are accepted: no surrounding space, no
// other case. ParseBoolError is an empty value whose Display is a fixed
// message written through `Formatter::pad`. Nothing allocates or panics.
// Its Debug is its bare name.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/result/result.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

struct ParseBoolError {
  friend constexpr bool operator==(const ParseBoolError&, const ParseBoolError&) = default;
};

// true for "true", false for "false", ParseBoolError for any other text.
constexpr result::Result<bool, ParseBoolError> parse_bool(Str text) {
  if (text == Str("true")) return result::Ok(true);
  if (text == Str("false")) return result::Ok(false);
  return result::Err(ParseBoolError{});
}

} // namespace vesk::core::str

namespace vesk::core::fmt {

template <> struct Display<str::ParseBoolError> {
  static Result fmt(const str::ParseBoolError&, Formatter& f) {
    return f.pad("provided string was not `true` or `false`");
  }
};
template <> struct Debug<str::ParseBoolError> {
  static Result fmt(const str::ParseBoolError&, Formatter& f) { return f.write_str("ParseBoolError"); }
};

} // namespace vesk::core::fmt

namespace vesk {
using core::str::ParseBoolError;
} // namespace vesk

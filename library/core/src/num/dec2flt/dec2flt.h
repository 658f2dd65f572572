// Decimal text to f16, f32 and f64, rounded to nearest with ties to even.
//
//   auto value = core::num::parse_f64("2.5e-3");   // Result<f64, ParseFloatError>
//
// Accepted: an optional '+' or '-', then digits with an optional '.' and
// fraction (at least one digit in all: "1." and ".5" are numbers, "." is
// not), then an optional exponent 'e' or 'E' with an optional sign and at
// least one digit. Instead of the number, "inf", "infinity" or "nan" in any
// letter case; "-nan" is a NaN with its sign bit set. Nothing else may
// precede or follow, not even white space.
//
// Any length is fine: digits beyond what decides the rounding are read
// but cost nothing more than reading. A value too large for the type is
// infinity, one too small is zero (with its sign): neither is an error.
// Errors: ParseFloatError Empty for an empty input, Invalid for anything
// else that is not a float literal. Nothing allocates and nothing panics.
#pragma once

#include "core/src/num/dec2flt/parse_float_error.h"
#include "core/src/primitive/float.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

namespace vesk::core::num {

[[gnu::visibility("default")]] result::Result<f64, ParseFloatError> parse_f64_bytes(Slice<u8> bytes);
[[gnu::visibility("default")]] result::Result<f32, ParseFloatError> parse_f32_bytes(Slice<u8> bytes);
[[gnu::visibility("default")]] result::Result<f16, ParseFloatError> parse_f16_bytes(Slice<u8> bytes);

inline result::Result<f64, ParseFloatError> parse_f64(Str text) { return parse_f64_bytes(text.as_bytes()); }
inline result::Result<f32, ParseFloatError> parse_f32(Str text) { return parse_f32_bytes(text.as_bytes()); }
inline result::Result<f16, ParseFloatError> parse_f16(Str text) { return parse_f16_bytes(text.as_bytes()); }

} // namespace vesk::core::num

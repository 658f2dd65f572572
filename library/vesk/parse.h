/// \file
/// vesk/parse.h: numbers and booleans from text.
///
/// `num::from_str<T>(text)` and `num::from_str_radix<T>(text, radix)` parse
/// integers; `num::parse_f64`, `parse_f32` and `parse_f16` parse floats,
/// correctly rounded; `str::parse_bool` reads "true" and "false". Each
/// returns a Result with a small error value and never panics on input.
/// `num::try_from_int<To>(value)` converts between integer types, checked.
#pragma once

#include "core/src/num/dec2flt/dec2flt.h"
#include "core/src/num/dec2flt/parse_float_error.h"
#include "core/src/num/int_error.h"
#include "core/src/num/parse_int.h"
#include "core/src/num/try_from_int.h"
#include "core/src/str/parse_bool.h"

namespace vesk::num {
using ::vesk::core::num::FloatErrorKind;
using ::vesk::core::num::from_str;
using ::vesk::core::num::from_str_radix;
using ::vesk::core::num::IntErrorKind;
using ::vesk::core::num::parse_f16;
using ::vesk::core::num::parse_f32;
using ::vesk::core::num::parse_f64;
using ::vesk::core::num::ParseFloatError;
using ::vesk::core::num::ParseIntError;
using ::vesk::core::num::try_from_int;
using ::vesk::core::num::TryFromIntError;
} // namespace vesk::num

namespace vesk::str {
using ::vesk::core::str::parse_bool;
using ::vesk::core::str::ParseBoolError;
} // namespace vesk::str

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

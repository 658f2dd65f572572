// The big-decimal path: correct for every input, used only when the
// Eisel-Lemire step cannot decide.
//
// The literal's digits (up to 768 of them) are scaled by powers of two into
// [1/2, 1), then into the type's exponent range, and the mantissa is
// rounded from the exact digits.
#pragma once

#include "core/src/num/dec2flt/lemire.h"
#include "core/src/primitive/float.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

// The literal in [s, end), which matches the decimal grammar and carries no
// sign, as F.
template <class F> BiasedFp parse_long_mantissa(const u8* s, const u8* end);

extern template BiasedFp parse_long_mantissa<f64>(const u8*, const u8*);
extern template BiasedFp parse_long_mantissa<f32>(const u8*, const u8*);
extern template BiasedFp parse_long_mantissa<f16>(const u8*, const u8*);

} // namespace vesk::core::num::dec2flt

// Slices of text that must not compile: a failing slice during constant
// evaluation calls the reporter of constant slicing, which the compiler
// cannot evaluate, so the diagnostic names it. CASE_valid is the control.

#include "core/src/panic/location.h"
#include "core/src/str/str.h"

#if defined(CASE_valid)
static_assert(vesk::Str("h\xC3\xA9!").substr(1, 3) == vesk::Str("\xC3\xA9"));
#elif defined(CASE_constant_slice_inside_char)
static_assert(vesk::Str("h\xC3\xA9!").substr(2, 4).len() == 2);
#elif defined(CASE_constant_slice_out_of_bounds)
constexpr vesk::Str cut = vesk::Str("abc").substr(1, 9);
#endif

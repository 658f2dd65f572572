/// \file
/// vesk/num.h: integer arithmetic, bits and bytes, parsing, NonZero.
///
/// Integer arithmetic with a chosen behaviour at the edges, the bits and
/// bytes of integers, integer parsing, and NonZero.
///
/// Everything here is a free function template over the primitive integer
/// types u8 … u128 and i8 … i128, in namespace vesk::num:
///
///   vesk::num::checked_add(a, b)      Option<T>: None when it overflows
///   vesk::num::wrapping_mul(a, b)     modulo 2^bits
///   vesk::num::saturating_sub(a, b)   clamped to the type's range
///   vesk::num::overflowing_shl(a, n)  {value, overflowed}
///   vesk::num::strict_pow(a, n)       panics at the caller's line
///
/// and likewise for sub, mul, div, rem, neg, shl, shr, pow and abs (the
/// table of which forms exist is in core/src/num/int_arith.h); the
/// Euclidean division, div_ceil, isqrt, ilog, ilog2, ilog10, abs_diff,
/// midpoint and the powers of two (int_math.h); bit counts, rotation and
/// byte order (int_bits.h); parsing from text in any radix (parse_int.h) and
/// checked conversion between widths (try_from_int.h). Each panicking form
/// takes the caller's Location as a defaulted last argument, so a panic
/// names the user's line. NonZero<T> holds a value that is not 0 and offers
/// the operations whose results stay non-zero as members:
///
///   auto n = vesk::NonZero<u32>::make(x);           // None for 0
///   if (n.is_some()) total = n->saturating_mul(*n);
///
/// Nothing here allocates.
#pragma once

#include "core/src/num/int_arith.h"
#include "core/src/num/int_bits.h"
#include "core/src/num/int_error.h"
#include "core/src/num/int_limits.h"
#include "core/src/num/int_math.h"
#include "core/src/num/nonzero.h"
#include "core/src/num/parse_int.h"
#include "core/src/num/try_from_int.h"

namespace vesk::num {

using core::num::BITS;
using core::num::Integer;
using core::num::MAX;
using core::num::MIN;
using core::num::SignedInteger;
using core::num::Unsigned;
using core::num::UnsignedInteger;

using core::num::IntBytes;
using core::num::NonZero;
using core::num::Overflowing;

using core::num::IntErrorKind;
using core::num::ParseIntError;
using core::num::TryFromIntError;

using core::num::checked_add;
using core::num::overflowing_add;
using core::num::saturating_add;
using core::num::strict_add;
using core::num::wrapping_add;

using core::num::checked_sub;
using core::num::overflowing_sub;
using core::num::saturating_sub;
using core::num::strict_sub;
using core::num::wrapping_sub;

using core::num::checked_mul;
using core::num::overflowing_mul;
using core::num::saturating_mul;
using core::num::strict_mul;
using core::num::wrapping_mul;

using core::num::checked_div;
using core::num::overflowing_div;
using core::num::saturating_div;
using core::num::strict_div;
using core::num::wrapping_div;

using core::num::checked_rem;
using core::num::overflowing_rem;
using core::num::strict_rem;
using core::num::wrapping_rem;

using core::num::checked_neg;
using core::num::overflowing_neg;
using core::num::saturating_neg;
using core::num::strict_neg;
using core::num::wrapping_neg;

using core::num::checked_shl;
using core::num::checked_shr;
using core::num::overflowing_shl;
using core::num::overflowing_shr;
using core::num::strict_shl;
using core::num::strict_shr;
using core::num::wrapping_shl;
using core::num::wrapping_shr;

using core::num::checked_pow;
using core::num::overflowing_pow;
using core::num::saturating_pow;
using core::num::strict_pow;
using core::num::wrapping_pow;

using core::num::checked_abs;
using core::num::overflowing_abs;
using core::num::saturating_abs;
using core::num::strict_abs;
using core::num::unsigned_abs;
using core::num::wrapping_abs;

using core::num::checked_div_euclid;
using core::num::checked_rem_euclid;
using core::num::div_ceil;
using core::num::div_euclid;
using core::num::rem_euclid;
using core::num::wrapping_div_euclid;
using core::num::wrapping_rem_euclid;

using core::num::abs_diff;
using core::num::checked_ilog;
using core::num::checked_ilog10;
using core::num::checked_ilog2;
using core::num::checked_isqrt;
using core::num::checked_next_power_of_two;
using core::num::ilog;
using core::num::ilog10;
using core::num::ilog2;
using core::num::is_power_of_two;
using core::num::isqrt;
using core::num::midpoint;
using core::num::next_power_of_two;

using core::num::count_ones;
using core::num::count_zeros;
using core::num::from_be;
using core::num::from_be_bytes;
using core::num::from_le;
using core::num::from_le_bytes;
using core::num::from_ne_bytes;
using core::num::leading_ones;
using core::num::leading_zeros;
using core::num::reverse_bits;
using core::num::rotate_left;
using core::num::rotate_right;
using core::num::swap_bytes;
using core::num::to_be;
using core::num::to_be_bytes;
using core::num::to_le;
using core::num::to_le_bytes;
using core::num::to_ne_bytes;
using core::num::trailing_ones;
using core::num::trailing_zeros;

using core::num::from_ascii_bytes_radix;
using core::num::from_str;
using core::num::from_str_radix;
using core::num::try_from_int;

} // namespace vesk::num

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"

// DecimalSeq: a decimal number of up to 768 significant digits that can be
// multiplied and divided by powers of two exactly (up to the digit limit).
//
// The value is 0.d1 d2 ... dn * 10^decimal_point. Digits beyond the limit
// are dropped; `truncated` records that a non-zero one was, which is all
// that rounding needs to know about them (768 digits are enough to decide
// the rounding of any binary64 value). It lives on the stack; nothing
// allocates.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

class DecimalSeq {
public:
  static constexpr usize MAX_DIGITS = 768;
  // Beyond this distance of the point from the digits the value is zero or
  // infinite for every type.
  static constexpr i32 DECIMAL_POINT_RANGE = 2047;
  // The largest shift of one step: 10 * 2^60 still fits in a u64.
  static constexpr u32 MAX_SHIFT = 60;

  usize num_digits = 0;
  i32 decimal_point = 0;
  bool truncated = false;
  u8 digits[MAX_DIGITS] = {};

  // Appends a digit, or only counts it when the array is full.
  void try_add_digit(u8 digit) {
    if (num_digits < MAX_DIGITS) digits[num_digits] = digit;
    ++num_digits;
  }
  // Drops trailing zeros.
  void trim();
  // Multiplies by 2^shift, 1 <= shift <= MAX_SHIFT.
  void left_shift(u32 shift);
  // Divides by 2^shift, 1 <= shift <= MAX_SHIFT.
  void right_shift(u32 shift);
  // The integer part rounded half to even, saturated at u64::MAX when it
  // has more than 18 digits.
  u64 round() const;
};

// Up to MAX_DIGITS significant digits of the literal in [s, end), which
// matches the decimal grammar (the caller has checked that). The position
// of the point is counted in 64 bits and saturated into the i32 field, so
// inputs of any length are safe.
DecimalSeq parse_decimal_seq(const u8* s, const u8* end);

} // namespace vesk::core::num::dec2flt

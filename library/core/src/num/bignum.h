// Big64x20: a fixed-size unsigned big integer of 20 little-endian 64-bit
// digits (1280 bits) for exact float formatting.
//
// The value lives on the stack; nothing allocates. `size` counts the digits
// in use (digits at and above it are zero; a zero value may have size 0 or
// more). Arithmetic is in place and returns *this so that steps chain.
//
// Contract: a result that needs more than 20 digits panics with the index
// out of bounds message, and `sub` of a larger value panics with
// "assertion failed: noborrow". The float formatter sizes its values so that
// neither happens.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

#include <compare>

namespace vesk::core::num::bignum {

class [[gnu::visibility("default")]] Big64x20 {
public:
  static constexpr usize CAPACITY = 20;

  constexpr Big64x20() : size(0), base{} {}
  static constexpr Big64x20 from_u64(u64 value) {
    Big64x20 big;
    big.base[0] = value;
    big.size = value != 0 ? 1 : 0;
    return big;
  }

  // The digits in use, least significant first.
  Slice<u64> digits() const { return Slice<u64>(base, size); }
  bool is_zero() const;
  // The number of bits up to and including the highest set one (0 for 0).
  usize bit_length() const;

  Big64x20& add(const Big64x20& other, panic::Location at = panic::Location::caller());
  Big64x20& add_small(u64 value, panic::Location at = panic::Location::caller());
  // Panics with "assertion failed: noborrow" when `other` is larger.
  Big64x20& sub(const Big64x20& other, panic::Location at = panic::Location::caller());
  Big64x20& mul_small(u64 factor, panic::Location at = panic::Location::caller());
  Big64x20& mul_pow2(usize bits, panic::Location at = panic::Location::caller());
  Big64x20& mul_pow5(usize exponent, panic::Location at = panic::Location::caller());
  // Multiplies by the little-endian digits `other`.
  Big64x20& mul_digits(Slice<u64> other, panic::Location at = panic::Location::caller());
  // Divides by `divisor` (not 0) and returns the remainder.
  u64 div_rem_small(u64 divisor);

  usize size;
  u64 base[CAPACITY];
};

// Numeric order (leading zero digits do not count).
[[gnu::visibility("default")]] ::std::strong_ordering operator<=>(const Big64x20& a, const Big64x20& b);
inline bool operator==(const Big64x20& a, const Big64x20& b) { return (a <=> b) == 0; }

} // namespace vesk::core::num::bignum

// An exact integer for checking the integer methods: a sign and a 256-bit
// magnitude, wide enough for the sum, difference, product and quotient of
// any two 128-bit operands. A product whose magnitude would pass 2^256 (only
// powers build one) becomes "huge", which no integer type holds.
#pragma once

#include "core/src/num/int_limits.h"

#include <string>

namespace vesk::testing {

struct Exact {
  bool negative = false; // never set for zero
  u128 high = 0;
  u128 low = 0;
  bool huge = false;

  template <class T> static Exact of(T value) {
    Exact e;
    if constexpr (core::num::SignedInteger<T>) {
      if (value < 0) {
        e.negative = true;
        e.low = u128(0) - static_cast<u128>(value);
        return e;
      }
    }
    e.low = static_cast<u128>(value);
    return e;
  }

  bool is_zero() const { return !huge && high == 0 && low == 0; }

  // Whether T holds the value.
  template <class T> bool fits() const {
    if (huge || high != 0) return false;
    if (negative) return core::num::SignedInteger<T> && low <= (u128(1) << (core::num::BITS<T> - 1));
    return low <= static_cast<u128>(core::num::MAX<T>);
  }
  // The value modulo 2^BITS, as T.
  template <class T> T wrapped() const { return static_cast<T>(negative ? u128(0) - low : low); }
  // The value clamped to T's range.
  template <class T> T saturated() const {
    if (fits<T>()) return wrapped<T>();
    return negative ? core::num::MIN<T> : core::num::MAX<T>;
  }

  std::string text() const {
    if (huge) return negative ? "-huge" : "huge";
    std::string digits;
    u128 h = high, l = low;
    // Long division of the 256-bit magnitude by 10, 64 bits at a time.
    do {
      u64 parts[4] = {static_cast<u64>(h >> 64), static_cast<u64>(h), static_cast<u64>(l >> 64), static_cast<u64>(l)};
      u128 remainder = 0;
      for (u64& part : parts) {
        const u128 current = (remainder << 64) | part;
        part = static_cast<u64>(current / 10);
        remainder = current % 10;
      }
      h = (static_cast<u128>(parts[0]) << 64) | parts[1];
      l = (static_cast<u128>(parts[2]) << 64) | parts[3];
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(remainder)));
    } while (h != 0 || l != 0);
    return (negative ? "-" : "") + digits;
  }
};

inline int compare_magnitudes(const Exact& a, const Exact& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  return 0;
}

inline Exact normalized(Exact e) {
  if (e.high == 0 && e.low == 0 && !e.huge) e.negative = false;
  return e;
}

inline Exact negated(Exact e) {
  e.negative = !e.negative;
  return normalized(e);
}

inline Exact sum(const Exact& a, const Exact& b) {
  Exact r;
  if (a.huge || b.huge) {
    r.huge = true;
    r.negative = a.huge ? a.negative : b.negative;
    return r;
  }
  if (a.negative == b.negative) {
    r.negative = a.negative;
    r.low = a.low + b.low;
    r.high = a.high + b.high + (r.low < a.low ? 1 : 0);
    return normalized(r);
  }
  const bool a_larger = compare_magnitudes(a, b) >= 0;
  const Exact& big = a_larger ? a : b;
  const Exact& small = a_larger ? b : a;
  r.negative = big.negative;
  r.low = big.low - small.low;
  r.high = big.high - small.high - (big.low < small.low ? 1 : 0);
  return normalized(r);
}

inline Exact difference(const Exact& a, const Exact& b) { return sum(a, negated(b)); }

inline Exact product(const Exact& a, const Exact& b) {
  Exact r;
  r.negative = a.negative != b.negative;
  if (a.is_zero() || b.is_zero()) return Exact{};
  if (a.huge || b.huge || a.high != 0 || b.high != 0) {
    // Both magnitudes are at least 1 and one is at least 2^128.
    r.huge = true;
    return r;
  }
  const u128 a0 = static_cast<u64>(a.low), a1 = a.low >> 64, b0 = static_cast<u64>(b.low), b1 = b.low >> 64;
  const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const u128 middle = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  r.low = (middle << 64) | static_cast<u64>(p00);
  r.high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
  return normalized(r);
}

// The quotient rounded toward zero and the remainder with the dividend's
// sign, of operands that fit 128 bits; b is not zero.
inline Exact quotient(const Exact& a, const Exact& b) {
  Exact r;
  r.low = a.low / b.low;
  r.negative = a.negative != b.negative;
  return normalized(r);
}
inline Exact remainder(const Exact& a, const Exact& b) {
  Exact r;
  r.low = a.low % b.low;
  r.negative = a.negative;
  return normalized(r);
}

inline bool less(const Exact& a, const Exact& b) {
  const Exact d = difference(a, b);
  return d.negative;
}

} // namespace vesk::testing

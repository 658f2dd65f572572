// The decimal digit loops shared by the integer formatting routines. The
// 64-bit loop is inline in programs too (through num.h), so that the
// digit conversion costs no call into the library.
//
// Every loop writes from the right: it takes the end of the output and
// returns the first byte written. The caller guarantees the room.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::fmt::num::detail {

// "00" "01" … "99": entry k holds the two digits of k; a single digit d is
// the second byte of entry d. Built by a constant expression, so it lives in
// read-only data and needs no start-up code.
struct PairTable {
  u8 bytes[200];
};
consteval PairTable make_pair_table() {
  PairTable table{};
  for (usize k = 0; k < 100; ++k) {
    table.bytes[2 * k] = static_cast<u8>('0' + k / 10);
    table.bytes[2 * k + 1] = static_cast<u8>('0' + k % 10);
  }
  return table;
}
inline constexpr PairTable DECIMAL_PAIRS = make_pair_table();

inline void put_pair(u8* at, u32 pair) { __builtin_memcpy(at, &DECIMAL_PAIRS.bytes[usize{pair} * 2], 2); }

// Four digits per division: the divisions by the constants 10000 and 100
// compile to reciprocal multiplications, and each pair is one table load.
// `UInt` is u32 or u64, so that 32-bit values keep 32-bit reciprocals.
// A zero value writes nothing; callers that want "0" add it.
template <class UInt> inline u8* write_nonzero_digits(UInt n, u8* at) {
  while (n >= 1000) {
    const auto r = static_cast<u32>(n % 10000);
    n /= 10000;
    at -= 4;
    put_pair(at, r / 100);
    put_pair(at + 2, r % 100);
  }
  auto m = static_cast<u32>(n);
  if (m > 9) {
    at -= 2;
    put_pair(at, m % 100);
    m /= 100;
  }
  if (m != 0) *--at = DECIMAL_PAIRS.bytes[m * 2 + 1];
  return at;
}

// As above, and "0" for zero.
template <class UInt> inline u8* write_digits(UInt n, u8* at) {
  if (n == 0) [[unlikely]] {
    *--at = '0';
    return at;
  }
  return write_nonzero_digits(n, at);
}

// Exactly eight digits of n < 10^8, leading zeros kept, at [at, at + 8).
inline void write_8_digits(u32 n, u8* at) {
  const u32 high = n / 10000;
  const u32 low = n % 10000;
  put_pair(at, high / 100);
  put_pair(at + 2, high % 100);
  put_pair(at + 4, low / 100);
  put_pair(at + 6, low % 100);
}

// Exactly sixteen digits of n < 10^16, leading zeros kept, at [at, at + 16).
inline void write_16_digits(u64 n, u8* at) {
  write_8_digits(static_cast<u32>(n / 100000000), at);
  write_8_digits(static_cast<u32>(n % 100000000), at + 8);
}

// 10^16 and the split of a 128-bit value by it: q = high 128 bits of the
// 256-bit product n * ceil(2^179 / 10^16), shifted right by 51 more bits.
// The constant exceeds 2^179 / 10^16 by less than 2^-75, so for every
// n < 2^128 the error stays below one unit of q and q = floor(n / 10^16)
// exactly.
inline constexpr u64 TEN_POW_16 = 10000000000000000;
inline constexpr u128 CEIL_2_POW_179_OVER_TEN_POW_16 =
    (static_cast<u128>(0x39a5652fb1137856) << 64) | static_cast<u128>(0xd30baf9a1e626a6d);

inline u128 div_ten_pow_16(u128 n) {
  const u64 a0 = static_cast<u64>(n), a1 = static_cast<u64>(n >> 64);
  constexpr u64 c0 = static_cast<u64>(CEIL_2_POW_179_OVER_TEN_POW_16);
  constexpr u64 c1 = static_cast<u64>(CEIL_2_POW_179_OVER_TEN_POW_16 >> 64);
  const u128 p00 = static_cast<u128>(a0) * c0;
  const u128 p01 = static_cast<u128>(a0) * c1;
  const u128 p10 = static_cast<u128>(a1) * c0;
  const u128 p11 = static_cast<u128>(a1) * c1;
  // The middle column: at most three 64-bit terms, so no overflow.
  const u128 middle = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  const u128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
  return high >> 51;
}

// The digits of a 128-bit value: up to two 16-digit blocks split off by the
// reciprocal above, then what remains (below 10^16) by the 64-bit loop. "0"
// for zero.
inline u8* write_digits_u128(u128 n, u8* at) {
  if (n == 0) {
    *--at = '0';
    return at;
  }
  if (n >= TEN_POW_16) {
    u128 q = div_ten_pow_16(n);
    at -= 16;
    write_16_digits(static_cast<u64>(n - q * TEN_POW_16), at);
    if (q >= TEN_POW_16) {
      const u128 q2 = div_ten_pow_16(q);
      at -= 16;
      write_16_digits(static_cast<u64>(q - q2 * TEN_POW_16), at);
      q = q2;
    }
    n = q;
  }
  return write_nonzero_digits(static_cast<u64>(n), at);
}

} // namespace vesk::core::fmt::num::detail

// Reading decimal digits from bytes, one at a time or eight at a time.
//
// Eight digits are checked and converted as one little-endian word with a
// few integer operations instead of eight compares and multiplies. All
// functions take a range [p, end) and never read outside it.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::num::dec2flt {

constexpr bool is_digit(u8 byte) { return static_cast<u8>(byte - '0') < 10; }

// The eight bytes at p as a little-endian word (x86-64 is little-endian).
inline u64 read_u64(const u8* p) {
  u64 word;
  __builtin_memcpy(&word, p, 8);
  return word;
}

// True when every byte of the word is '0' to '9': adding 0x46 carries into
// the top bit exactly for bytes above '9', and subtracting 0x30 borrows into
// it for bytes below '0'.
constexpr bool is_8digits(u64 word) {
  const u64 a = word + 0x4646464646464646;
  const u64 b = word - 0x3030303030303030;
  return ((a | b) & 0x8080808080808080) == 0;
}

// The value of eight digit bytes, the first byte the most significant.
// Pairs, then quads, then the two halves are combined with one multiply
// each.
constexpr u64 parse_8digits(u64 word) {
  constexpr u64 MASK = 0x000000FF000000FF;
  constexpr u64 MUL1 = 0x000F424000000064; // 100 + (1000000 << 32)
  constexpr u64 MUL2 = 0x0000271000000001; // 1 + (10000 << 32)
  word -= 0x3030303030303030;
  word = (word * 10) + (word >> 8); // pairs: byte 2k holds the value of digits 2k, 2k+1
  return (((word & MASK) * MUL1) + (((word >> 16) & MASK) * MUL2)) >> 32;
}

// Exponent digits stop counting once the value reaches this bound. It is
// beyond any input's length (addresses have 48 bits), so a literal whose
// many zeros an exponent cancels ("0.000...0001e70001") is still exact,
// and ten times it plus a digit fits in an i64 with room for the point's
// position.
inline constexpr i64 EXPONENT_LIMIT = i64{1} << 52;

} // namespace vesk::core::num::dec2flt

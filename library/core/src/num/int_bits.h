// The bits and bytes of the primitive integer types.
//
//   count_ones, count_zeros, leading_zeros, trailing_zeros, leading_ones,
//   trailing_ones                    counts, as u32 (BITS for zero)
//   rotate_left, rotate_right        rotation by an amount modulo BITS
//   swap_bytes, reverse_bits         the bytes, or the bits, in reverse order
//   to_be, to_le, from_be, from_le   between the host's byte order (little
//                                    endian on this target) and a fixed one
//   to_be_bytes, to_le_bytes, to_ne_bytes
//                                    the value as IntBytes<sizeof(T)>
//   from_be_bytes<T>, from_le_bytes<T>, from_ne_bytes<T>
//                                    the value of exactly sizeof(T) bytes
//
// Signed values are counted and moved as their two's-complement bits.
// Nothing panics and nothing allocates.
#pragma once

#include "core/src/num/int_limits.h"
#include "core/src/slice/slice.h"

namespace vesk::core::num {

// The bytes of an integer, in the order its producer says.
template <usize N> struct IntBytes {
  // For an integer of type T, N is sizeof(T). The array carries no mark of its byte order, so the
  // reader must use the from_ function that matches the to_ function that filled it.
  u8 bytes[N];

  constexpr u8& operator[](usize i) { return bytes[i]; }
  constexpr const u8& operator[](usize i) const { return bytes[i]; }
  constexpr slice::Slice<u8> as_slice() const { return slice::Slice<u8>(bytes, N); }
  friend constexpr bool operator==(const IntBytes&, const IntBytes&) = default;
};

namespace detail {

// Going to the unsigned type of the same width makes later right shifts bring in zeros, and makes
// widening add zeros instead of copies of the sign: i8 -1 becomes 0xFF, which counts 8 ones.
template <Integer T> constexpr Unsigned<T> bits_of(T value) { return static_cast<Unsigned<T>>(value); }

template <class U> constexpr u32 leading_zeros_of(U x) {
  if constexpr (sizeof(U) <= 4) {
    // __builtin_clz is undefined for 0, so zero is answered here with the full width.
    if (x == 0) return static_cast<u32>(sizeof(U) * 8);
    // The value is counted as 32 bits, then the zeros that widening added are taken off: for the
    // u8 value 1, 31 - 24 = 7.
    return static_cast<u32>(__builtin_clz(static_cast<u32>(x))) - static_cast<u32>(32 - sizeof(U) * 8);
  } else if constexpr (sizeof(U) == 8) {
    return x == 0 ? 64u : static_cast<u32>(__builtin_clzll(x));
  } else {
    const u64 high = static_cast<u64>(x >> 64);
    if (high != 0) return static_cast<u32>(__builtin_clzll(high));
    // With the upper half zero, its 64 zeros are added to the count of the lower half. A 128-bit
    // zero therefore gives 64 + 64 = 128.
    return 64u + leading_zeros_of(static_cast<u64>(x));
  }
}

template <class U> constexpr u32 trailing_zeros_of(U x) {
  if constexpr (sizeof(U) <= 8) {
    // __builtin_ctzll is undefined for 0, and after widening to u64 the original width would be
    // lost, so the answer comes from sizeof(U). Otherwise widening does no harm, since it leaves
    // the lowest set bit in place.
    if (x == 0) return static_cast<u32>(sizeof(U) * 8);
    return static_cast<u32>(__builtin_ctzll(static_cast<u64>(x)));
  } else {
    const u64 low = static_cast<u64>(x);
    if (low != 0) return static_cast<u32>(__builtin_ctzll(low));
    return 64u + trailing_zeros_of(static_cast<u64>(x >> 64));
  }
}

template <class U> constexpr u32 count_ones_of(U x) {
  if constexpr (sizeof(U) <= 8)
    return static_cast<u32>(__builtin_popcountll(static_cast<u64>(x)));
  else
    return static_cast<u32>(__builtin_popcountll(static_cast<u64>(x)) +
                            __builtin_popcountll(static_cast<u64>(x >> 64)));
}

// The 16-byte case reverses each half and exchanges the two, so the reversed low half ends up on
// top.
template <class U> constexpr U swap_bytes_of(U x) {
  if constexpr (sizeof(U) == 1)
    return x;
  else if constexpr (sizeof(U) == 2)
    return __builtin_bswap16(x);
  else if constexpr (sizeof(U) == 4)
    return __builtin_bswap32(x);
  else if constexpr (sizeof(U) == 8)
    return __builtin_bswap64(x);
  else
    return (static_cast<U>(__builtin_bswap64(static_cast<u64>(x))) << 64) |
           __builtin_bswap64(static_cast<u64>(x >> 64));
}

} // namespace detail

template <Integer T> constexpr u32 count_ones(T value) { return detail::count_ones_of(detail::bits_of(value)); }
template <Integer T> constexpr u32 count_zeros(T value) { return BITS<T> - count_ones(value); }
template <Integer T> constexpr u32 leading_zeros(T value) { return detail::leading_zeros_of(detail::bits_of(value)); }
template <Integer T> constexpr u32 trailing_zeros(T value) { return detail::trailing_zeros_of(detail::bits_of(value)); }
template <Integer T> constexpr u32 leading_ones(T value) {
  // `~` promotes narrow types to int, so the cast back is needed to drop the extra ones: for u8
  // 0xF0 it leaves 0x0F, whose 4 leading zeros are the 4 leading ones. All ones becomes 0 and
  // gives BITS.
  return detail::leading_zeros_of(static_cast<Unsigned<T>>(~detail::bits_of(value)));
}
template <Integer T> constexpr u32 trailing_ones(T value) {
  return detail::trailing_zeros_of(static_cast<Unsigned<T>>(~detail::bits_of(value)));
}

template <Integer T> constexpr T rotate_left(T value, u32 amount) {
  const Unsigned<T> x = detail::bits_of(value);
  const u32 n = amount & (BITS<T> - 1);
  // Without this return the right shift below would be by the full width, which is undefined for
  // types of 32 bits or more.
  if (n == 0) return value;
  // The bits pushed out at the top come back at the bottom: u8 0x81 rotated by 1 is 0x02 | 0x01 =
  // 0x03.
  return static_cast<T>(static_cast<Unsigned<T>>(x << n) | static_cast<Unsigned<T>>(x >> (BITS<T> - n)));
}
template <Integer T> constexpr T rotate_right(T value, u32 amount) {
  // Right by n is left by BITS - n, so 3 becomes 5 for u8. An amount of 0 passes BITS, which
  // rotate_left masks back to 0.
  return rotate_left(value, BITS<T> - (amount & (BITS<T> - 1)));
}

template <Integer T> constexpr T swap_bytes(T value) {
  return static_cast<T>(detail::swap_bytes_of(detail::bits_of(value)));
}
template <Integer T> constexpr T reverse_bits(T value) {
  Unsigned<T> x = detail::bits_of(value);
  Unsigned<T> reversed = 0;
  // All BITS rounds are needed even once x is 0, because the remaining zeros push the earlier bits
  // up to their places: u8 0x06 ends as 0x60.
  for (u32 i = 0; i < BITS<T>; ++i) {
    reversed = static_cast<Unsigned<T>>((reversed << 1) | (x & 1));
    x = static_cast<Unsigned<T>>(x >> 1);
  }
  return static_cast<T>(reversed);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the byte-order conversions assume a little-endian host");
template <Integer T> constexpr T to_be(T value) { return swap_bytes(value); }
template <Integer T> constexpr T from_be(T value) { return swap_bytes(value); }
template <Integer T> constexpr T to_le(T value) { return value; }
template <Integer T> constexpr T from_le(T value) { return value; }

template <Integer T> constexpr IntBytes<sizeof(T)> to_le_bytes(T value) {
  IntBytes<sizeof(T)> out{};
  Unsigned<T> x = detail::bits_of(value);
  for (usize i = 0; i < sizeof(T); ++i) {
    out.bytes[i] = static_cast<u8>(x);
    // Shifting by 4 twice keeps each amount below the width of even a one-byte type, where x
    // simply becomes 0 after its only byte.
    x = static_cast<Unsigned<T>>(x >> 4 >> 4);
  }
  return out;
}
// Swapping first puts the most significant byte lowest, where to_le_bytes writes it first: u16
// 0x1234 becomes 0x3412 and yields 0x12, 0x34.
template <Integer T> constexpr IntBytes<sizeof(T)> to_be_bytes(T value) { return to_le_bytes(swap_bytes(value)); }
template <Integer T> constexpr IntBytes<sizeof(T)> to_ne_bytes(T value) { return to_le_bytes(value); }

// T cannot be deduced from sizeof(T), so the caller has to name it.
template <Integer T> constexpr T from_le_bytes(const IntBytes<sizeof(T)>& bytes) {
  Unsigned<T> x = 0;
  // The test reads i before decrementing, so the unsigned index runs from sizeof(T) - 1 down to 0.
  // The highest byte goes in first: {0x34, 0x12} gives 0x12, then 0x1234.
  for (usize i = sizeof(T); i-- > 0;) x = static_cast<Unsigned<T>>((x << 4 << 4) | bytes.bytes[i]);
  return static_cast<T>(x);
}
template <Integer T> constexpr T from_be_bytes(const IntBytes<sizeof(T)>& bytes) {
  return swap_bytes(from_le_bytes<T>(bytes));
}
template <Integer T> constexpr T from_ne_bytes(const IntBytes<sizeof(T)>& bytes) { return from_le_bytes<T>(bytes); }

} // namespace vesk::core::num
